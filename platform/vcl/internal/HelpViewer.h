// The help window behind the application's help calls: one window, reused, on a help
// collection read with the toolkit's help engine. Only platform/vcl and tests include this.
#pragma once
#include <QString>
#include <QUrl>

class QHelpEngine;
class QWidget;

namespace vclhelp {

// Shows the window of the collection CollectionFile: on the topic of help context Context
// (the start page when no topic answers it), or on the contents when Context is 0. Opens
// the collection first when the window is not open yet or shows another one. Returns an
// empty text, or why the collection cannot be used (the window is then not shown).
QString Show(const QString& CollectionFile, int Context);
// Closes the window and lets go of the collection.
void Quit();
// Keeps the window usable while a modal form runs (called whenever one opens or closes).
void FollowModal();

// What the window shows, for tests: null and empty when it is not open.
QWidget* Window();
QUrl CurrentPage();
// The tab in front: "Contents", "Index" or "Search"; empty when the window is not open.
QString CurrentTab();
// The page the collection gives for a help context id (empty when none or not open).
QUrl TopicOf(int Context);
// The engine on the open collection (null when the window is not open).
QHelpEngine* Engine();

}  // namespace vclhelp
