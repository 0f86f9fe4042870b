# bash completion for veltor-cli
_veltor_cli() {
  local cur prev words cword
  _init_completion 2>/dev/null || {
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
  }
  local commands="header verify strip scan titledb gg ips build preview list linker flash flash-multirom sram dump cart coled emulator"
  local globals="--home --json --debug-level --linker --port --virtual-cart --virtual-mode --virtual-fault --stats --help --version"
  case "$prev" in
    --home) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --linker) COMPREPLY=($(compgen -W "virtual ppdev direct" -- "$cur")); return ;;
    --virtual-cart) COMPREPLY=($(compgen -W "flash4 flash16 flash64 rom:" -- "$cur")); return ;;
    --virtual-mode) COMPREPLY=($(compgen -W "spp epp both" -- "$cur")); return ;;
    --virtual-fault) COMPREPLY=($(compgen -W "read-flip= vanish-after= broken-page= status-never-ready=1 program-error=1 unstable-sram-bank=" -- "$cur")); return ;;
    --cart) COMPREPLY=($(compgen -W "0 4 16 64" -- "$cur")); return ;;
    --advanced-menu) COMPREPLY=($(compgen -W "on off" -- "$cur")); return ;;
    --debug-level) COMPREPLY=($(compgen -W "0 1 2" -- "$cur")); return ;;
    --port|--banks|--crc|--cc|--title|--fore|--back|--bg|--obj|--win) return ;;
  esac
  # The command, if one was given already.
  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case " $commands " in *" ${COMP_WORDS[i]} "*) command="${COMP_WORDS[i]}"; break ;; esac
  done
  if [ -z "$command" ]; then
    COMPREPLY=($(compgen -W "$commands $globals" -- "$cur"))
    return
  fi
  local opts=""
  case "$command" in
    scan) opts="--use-cache --write-cache --strip" ;;
    titledb) opts="lookup" ;;
    gg) opts="decode apply" ;;
    ips) opts="apply scan" ;;
    build) opts="--out --list --cart --advanced-menu --fore --back --no-strip" ;;
    preview) opts="--list --png --frames --press --scale --fore --back" ;;
    list) opts="show make --out --share --no-strip" ;;
    linker) opts="detect" ;;
    flash-multirom) opts="--list" ;;
    sram) opts="list save load" ;;
    dump) opts="--banks --header-title" ;;
    cart) opts="header" ;;
    coled) opts="write --crc --cc --title --cgb --bg --obj --win" ;;
    emulator) opts="--rom" ;;
  esac
  COMPREPLY=($(compgen -W "$opts --help" -- "$cur") $(compgen -f -- "$cur"))
}
complete -o filenames -F _veltor_cli veltor-cli
