#include "HelpFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <cstdlib>

#include "SysUtils.h"
#include "TestEnv.h"

std::string KvInstallHelp(const std::string& ProgramDir) {
  const char* bin = std::getenv("KV_BINARY_DIR");
  const std::string built = std::string(bin != nullptr ? bin : ".") + "/Veltrix/Kelvara2/";
  ForceDirectories(ProgramDir);
  for (const char* name : {"Kelvara2.qhc", "Kelvara2.qch"}) {
    const QString to = QString::fromStdString(ProgramDir + "/" + name);
    QFile::remove(to);
    EXPECT_TRUE(QFile::copy(QString::fromStdString(built + name), to)) << built << name;
  }
  return ProgramDir + "/Kelvara2.qhc";
}

const std::vector<int>& KvAllHelpIds() {
  static const std::vector<int> ids = {
      // the main window: the form, its controls and panels
      99, 16, 17, 18, 19, 84, 72, 75,
      // the menus: File, Edit, Effects, View, Options, Help
      9, 10, 11, 12, 13, 14, 50, 5, 52, 53, 76, 15,  //
      24, 60, 25, 26, 27, 28, 29, 30,                //
      31, 32, 33, 34, 62, 63, 70, 74, 35, 36, 37, 38, 64, 65, 66, 39, 40, 43, 45, 67, 68, 81, 82, 83, 41, 54,
      55, 71,                  //
      20, 21, 22, 23, 61,      //
      4, 6, 7, 56, 77, 58, 78, 8, 69, 79, 80, 59,  // (72 and 75 as the panels above)
      1, 2, 3,
      // the dialogs' ids that no menu item carries
      42};
  return ids;
}

std::set<int> KvDeclaredHelpIds(const QByteArray& Page) {
  std::set<int> ids;
  static const QRegularExpression meta(
      QStringLiteral(R"re(<meta\s+name="kv-help-ids"\s+content="([^"]*)")re"), QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = meta.match(QString::fromUtf8(Page));
  if (!m.hasMatch()) return ids;
  for (const QString& word : m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) ids.insert(word.toInt());
  return ids;
}

QString KvVisibleText(const QByteArray& Page) {
  QString html = QString::fromUtf8(Page);
  const qsizetype body = html.indexOf(QStringLiteral("<body"), 0, Qt::CaseInsensitive);
  if (body >= 0) html = html.mid(body);
  return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}
