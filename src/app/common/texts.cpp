#include "app/common/texts.h"

#include <QCoreApplication>
#include <QTranslator>
#include <memory>

namespace veltor::app {

QString T(const char* japanese) { return QCoreApplication::translate("VELTOR", japanese); }

bool InstallLanguage(const std::string& language,
                     const std::vector<std::filesystem::path>& dataDirs) {
  static std::unique_ptr<QTranslator> installed;
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  if (language != "en") return true;
  auto translator = std::make_unique<QTranslator>();
  for (const auto& dir : dataDirs) {
    if (translator->load(QStringLiteral("veltor_en"), QString::fromStdString(dir.string()))) {
      QCoreApplication::installTranslator(translator.get());
      installed = std::move(translator);
      return true;
    }
  }
  return false;
}

}  // namespace veltor::app
