// The help of the build under test: its collection installed into a program folder as the
// install step lays it out, and what a page declares about itself.
#pragma once
#include <QByteArray>
#include <QString>
#include <set>
#include <string>

// Copies the build's Kelvara2.qhc and Kelvara2.qch into ProgramDir (created when missing);
// returns the collection's path.
std::string KvInstallHelp(const std::string& ProgramDir);

// The ids a page answers (its kv-help-ids meta).
std::set<int> KvDeclaredHelpIds(const QByteArray& Page);
// The text a reader sees in the page's body, tags removed and blanks folded.
QString KvVisibleText(const QByteArray& Page);
