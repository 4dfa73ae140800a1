#pragma once
// The browser engine as closed as the dashboard pages allow. The program runs
// as root, and so does the engine: it keeps nothing on disk, downloads
// nothing, runs no plugins and grants no page a feature (location,
// notifications, camera, microphone, screen, file system, protocol
// handlers).
class QWebEnginePage;
class QWebEngineProfile;

// The one profile of the program's pages: off the record (cache and cookies
// in memory only, nothing below any home folder), every download cancelled,
// plugins and the PDF viewer off, no clipboard access for scripts. Owned by
// the application object.
QWebEngineProfile* LockedDownProfile();

// Refuses every feature and permission the page asks for.
void RefusePermissionRequests(QWebEnginePage* page);
