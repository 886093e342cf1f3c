// The help window behind the application's help calls: one window, reused, on a help
// collection read with the toolkit's help engine. Only platform/vcl and tests include this.
#pragma once
#include <QMargins>
#include <QRect>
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
// The file in each of the help's folders in the cache that its running editor holds locked;
// with the folder's name it marks the folder as the editor's own.
inline constexpr const char* kHelpCacheMarker = "Kelvara2-help.lock";
// Removes the help folders under Base (help-* under the cache's Veltrix folder, Kelvara2-help-*
// in any other) that hold the marker and that no running editor holds: those of an editor
// that was killed. Nothing else there is touched.
void RemoveStaleCaches(const QString& Base);
void RemoveStaleCaches();
// Where the window opens: centred in Available with its frame inside it, at most 860 x 560.
QRect DefaultPlace(const QRect& Available, const QMargins& Frame);
// Moves the window back inside its screen's available area when its frame runs past it.
void KeepInside(QWidget* Window);

// What the window shows, for tests: null and empty when it is not open. An index entry of
// several pages opens the window's child dialog "ChooseTopic" (its list "Topics", each item's
// page in Qt::UserRole) until one is chosen.
QWidget* Window();
QUrl CurrentPage();
// The tab in front: "Contents", "Index" or "Search"; empty when the window is not open.
QString CurrentTab();
// The page the collection gives for a help context id (empty when none or not open).
QUrl TopicOf(int Context);
// The engine on the open collection (null when the window is not open).
QHelpEngine* Engine();

}  // namespace vclhelp
