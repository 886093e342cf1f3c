/*
 * Installs the build's help collection into a program folder and reads what a help page says about
 * itself: the ids its kv-help-ids meta declares and the text of its body. The three functions
 * share no state and can be called in any order.
 */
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
    // QFile::copy does not overwrite an existing file, so the old copy is removed first.
    QFile::remove(to);
    EXPECT_TRUE(QFile::copy(QString::fromStdString(built + name), to)) << built << name;
  }
  return ProgramDir + "/Kelvara2.qhc";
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
  // Cutting at <body drops head text such as the title; a page with no <body keeps all of its
  // text.
  const qsizetype body = html.indexOf(QStringLiteral("<body"), 0, Qt::CaseInsensitive);
  if (body >= 0) html = html.mid(body);
  return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}
