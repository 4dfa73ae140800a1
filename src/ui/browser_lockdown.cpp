/*
 * Builds the web profile on first use and refuses what a page asks for. LockedDownProfile looks
 * for the profile among the application object's children and makes it when it is not there, so no
 * static pointer is kept that could outlive the application. RefusePermissionRequests works per
 * page, as these requests are signals of the page and not of the profile, so it has to be called
 * for each page.
 */
#include "ui/browser_lockdown.h"

#include <QCoreApplication>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

#include "ui/renderer_accessibility.h"

namespace {

const char* const kProfileName = "nvx-locked-down-profile";

QWebEngineProfile* MakeLockedDownProfile()
{
    // The first profile starts the engine, which reads its switches now.
    SetEngineSwitches();
    // A profile without a storage name is off the record.
    auto* profile = new QWebEngineProfile(QCoreApplication::instance());
    // LockedDownProfile finds the profile again by this name; without it each call would make
    // another one.
    profile->setObjectName(kProfileName);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });

    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    // A file dropped on the window is not opened as a page.
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    return profile;
}

}  // namespace

QWebEngineProfile* LockedDownProfile()
{
    // The application object must exist by now: the search starts there. Only direct children are
    // searched, which is where MakeLockedDownProfile puts the profile.
    auto* profile =
        QCoreApplication::instance()->findChild<QWebEngineProfile*>(kProfileName, Qt::FindDirectChildrenOnly);
    return profile ? profile : MakeLockedDownProfile();
}

void RefusePermissionRequests(QWebEnginePage* page)
{
    // The page is also the receiver, so the connection ends with it and the captured pointer is
    // not used afterwards.
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                     [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                         page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                     });
    QObject::connect(page, &QWebEnginePage::fileSystemAccessRequested, page,
                     [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    QObject::connect(page, &QWebEnginePage::registerProtocolHandlerRequested, page,
                     [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    QObject::connect(page, &QWebEnginePage::quotaRequested, page,
                     [](QWebEngineQuotaRequest request) { request.reject(); });
}
