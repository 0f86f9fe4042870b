# Source lists, shared by the main build and the sanitizer-instrumented fuzz build.
set(VELTOR_CORE_SOURCES
  src/base/activity_log.cpp
  src/base/atomic_file.cpp
  src/base/clock.cpp
  src/base/debug_level.cpp
  src/base/display_text.cpp
  src/base/errors.cpp
  src/base/file_access.cpp
  src/base/program_dir.cpp
  src/base/runtime_error_report.cpp
  src/base/settings.cpp
  src/base/settings_store.cpp
  src/base/text_compare.cpp
  src/base/text_file.cpp
  src/catalogue/column_order.cpp
  src/coled/colour_editor.cpp
  src/emulator/emulator_launch.cpp
  src/catalogue/rom_cache.cpp
  src/catalogue/rom_catalogue.cpp
  src/catalogue/scanner.cpp
  src/catalogue/search_folders.cpp
  src/catalogue/title_database.cpp
  src/linker/cart_memory.cpp
  src/linker/flash_program.cpp
  src/linker/flash_writer.cpp
  src/linker/linker.cpp
  src/linker/paravox.cpp
  src/linker/virtual/cartridges.cpp
  src/linker/virtual/flash_chips.cpp
  src/linker/virtual/virtual_paravox.cpp
  src/multirom/builder.cpp
  src/multirom/capacity.cpp
  src/multirom/catalogue_ips.cpp
  src/multirom/list_files.cpp
  src/multirom/multirom_list.cpp
  src/multirom/patch_host.cpp
  src/patches/game_genie.cpp
  src/patches/ips.cpp
  src/patches/patch_panel.cpp
  src/patches/patch_store.cpp
  src/rom/background_strip.cpp
  src/rom/code_tables.cpp
  src/rom/header_texts.cpp
  src/rom/hex.cpp
  src/rom/rom_header.cpp
  src/rom/stripping.cpp
  src/shell/app_session.cpp
  src/shell/options_rules.cpp
  src/shell/window_rules.cpp
  src/sram/sram_manager.cpp
  src/sram/sram_backup.cpp
  src/dumper/rom_dumper.cpp
  src/dumper/dump_report.cpp
)
list(TRANSFORM VELTOR_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/../)

# Platform adapters: the operating system's own interfaces behind the core's seams.
set(VELTOR_PLATFORM_SOURCES
  src/linker/backends/direct.cpp
  src/linker/backends/ppdev.cpp
  src/platform/digests.cpp
  src/platform/gb_emulator.cpp
  src/platform/png_image.cpp
  src/platform/linker_options.cpp
  src/platform/list_file_association.cpp
  src/platform/linker_stack.cpp
  src/platform/posix_file_access.cpp
  src/platform/process_launcher.cpp
  src/platform/program_dir_lock.cpp
  src/platform/user_folders.cpp
)
list(TRANSFORM VELTOR_PLATFORM_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/../)

set(VELTOR_CLI_SOURCES
  src/cli/main.cpp
  src/cli/cli_session.cpp
  src/cli/progress_line.cpp
  src/cli/json_writer.cpp
  src/cli/header_command.cpp
  src/cli/verify_command.cpp
  src/cli/strip_command.cpp
  src/cli/scan_command.cpp
  src/cli/patch_commands.cpp
  src/cli/multirom_commands.cpp
  src/cli/linker_session.cpp
  src/cli/linker_commands.cpp
  src/cli/sram_commands.cpp
  src/cli/coled_commands.cpp
  src/cli/app_state.cpp
)
list(TRANSFORM VELTOR_CLI_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/../)

# The desktop program: models and windows over the core.
set(VELTOR_APP_SOURCES
  src/app/catalogue/catalogue_grid.cpp
  src/app/catalogue/catalogue_grid.h
  src/app/catalogue/catalogue_model.cpp
  src/app/catalogue/catalogue_model.h
  src/app/catalogue/folders_page.cpp
  src/app/catalogue/folders_page.h
  src/app/common/artwork.cpp
  src/app/common/artwork.h
  src/app/common/dialogs.cpp
  src/app/common/dialogs.h
  src/app/common/grad_gauge.cpp
  src/app/common/grad_gauge.h
  src/app/common/guarded_application.cpp
  src/app/common/guarded_application.h
  src/app/common/qt_event_pump.cpp
  src/app/common/qt_event_pump.h
  src/app/common/single_instance.cpp
  src/app/common/single_instance.h
  src/app/desktop_session.cpp
  src/app/desktop_session.h
  src/app/main_window/cart_panel.cpp
  src/app/main_window/cart_panel.h
  src/app/main_window/log_page.cpp
  src/app/main_window/log_page.h
  src/app/main_window/main_window.cpp
  src/app/main_window/main_window.h
  src/app/options/options_dialog.cpp
  src/app/options/options_dialog.h
  src/app/progress/progress_window.cpp
  src/app/progress/progress_window.h
)
list(TRANSFORM VELTOR_APP_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/../)

# libFuzzer targets (fuzz/fuzz_<name>.cpp), each also a test with a corpus in fuzz/corpus/<name>.
set(VELTOR_FUZZ_TARGETS rom_header stripped_units stripped_shapes title_database rom_cache ips
    game_genie patch_store list_files)
