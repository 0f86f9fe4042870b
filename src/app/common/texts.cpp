/*
 * Looks up window texts by their Japanese source and installs the translators for them and for
 * Qt's own texts. T translates at the moment of the call, so InstallLanguage has to come first;
 * strings already fetched keep their old language.
 */
#include "app/common/texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace veltor::app {

// Without a matching translation the source text itself comes back, so Japanese needs no
// translator.
QString T(const char* japanese) { return QCoreApplication::translate("VELTOR", japanese); }

namespace {

// Qt's own texts (the file and folder dialogs, the message boxes' buttons) in the language of
// ours, from the translations Qt installs; Qt's own language is English.
void InstallQtsLanguage(const std::string& language) {
  // QCoreApplication does not own installed translators, so this keeps the current one alive
  // between calls.
  static std::unique_ptr<QTranslator> installed;
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  if (language == "en") return;
  auto translator = std::make_unique<QTranslator>();
  if (translator->load(QStringLiteral("qtbase_") + QString::fromStdString(language),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
  }
}

}  // namespace

bool InstallLanguage(const std::string& language,
                     const std::vector<std::filesystem::path>& dataDirs) {
  static std::unique_ptr<QTranslator> installed;
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  // Any language other than "en" counts as Japanese here.
  InstallQtsLanguage(language == "en" ? "en" : "ja");
  if (language != "en") return true;
  auto translator = std::make_unique<QTranslator>();
  for (const auto& dir : dataDirs) {
    // The first folder with a loadable file wins.
    if (translator->load(QStringLiteral("veltor_en"), QString::fromStdString(dir.string()))) {
      QCoreApplication::installTranslator(translator.get());
      installed = std::move(translator);
      return true;
    }
  }
  return false;
}

}  // namespace veltor::app
