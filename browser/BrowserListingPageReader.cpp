#include "BrowserListingPageReader.h"

#include <QFile>
#include <QVariantMap>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

const QString& readingScript()
{
    static const QString source = [] {
        QFile file(u":/js/listing_page.js"_s);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("The listing page script is missing from the program's resources");
        return QString::fromUtf8(file.readAll());
    }();
    return source;
}

// "30", or "0.5" for a deadline shorter than a second.
QString seconds(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0);
}

bool isWebAddress(const QUrl& address)
{
    return address.isValid() && !address.host().isEmpty() &&
           (address.scheme() == u"http"_s || address.scheme() == u"https"_s);
}

} // namespace

BrowserListingPageReader::BrowserListingPageReader(QWebEngineProfile& profile, QObject* parent)
    : ListingPageReader(parent), m_profile(&profile)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &BrowserListingPageReader::deadlinePassed);
}

BrowserListingPageReader::~BrowserListingPageReader()
{
    abort();
}

void BrowserListingPageReader::read(const QUrl& address)
{
    abort();
    ++m_readNumber;
    m_details = {};
    m_details.address = address;
    if (!isWebAddress(address) || !m_profile) {
        // `finished` never comes from inside read(): the caller may not be ready for it yet.
        m_details.error = m_profile ? u"not a web address"_s : u"the browser is gone"_s;
        m_state = State::Refusing;
        m_deadline.start(0);
        return;
    }

    m_page = new QWebEnginePage(m_profile, this);
    QWebEngineSettings* settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &BrowserListingPageReader::onLoadingChanged);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    fail(u"the page's process ended"_s);
            });
    m_state = State::Loading;
    m_deadline.start(m_loadTimeout);
    m_page->load(address);
}

void BrowserListingPageReader::abort()
{
    m_state = State::Idle;
    m_deadline.stop();
    dropPage();
}

void BrowserListingPageReader::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (m_state != State::Loading || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    // The engine files the HTTP status of every answer under this domain; an error status brings the
    // server's error page, which says nothing of the listing.
    const int httpStatus =
        info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ? info.errorCode() : 0;
    if (httpStatus >= 400) {
        fail(u"HTTP %1"_s.arg(httpStatus));
        return;
    }
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        readDocument();
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        fail(u"the load was stopped"_s);
        break;
    default:
        fail(info.errorString().isEmpty() ? u"the page could not be loaded"_s : info.errorString());
        break;
    }
}

void BrowserListingPageReader::readDocument()
{
    m_state = State::Reading;
    m_deadline.start(ScriptTimeout);
    // The answer may come after the read ended (aborted, timed out) or after the reader is gone.
    const QPointer<BrowserListingPageReader> self(this);
    const quint64 readNumber = m_readNumber;
    m_page->runJavaScript(readingScript(), QWebEngineScript::ApplicationWorld,
                          [self, readNumber](const QVariant& answer) {
                              if (self && self->m_readNumber == readNumber && self->m_state == State::Reading)
                                  self->onAnswer(answer);
                          });
}

void BrowserListingPageReader::onAnswer(const QVariant& answer)
{
    if (answer.typeId() != QMetaType::QVariantMap) {
        fail(u"the page could not be read"_s);
        return;
    }
    const QVariantMap values = answer.toMap();
    m_details.email = values.value(u"email"_s).toString();
    m_details.webSite = values.value(u"webSite"_s).toString();
    finish();
}

void BrowserListingPageReader::deadlinePassed()
{
    switch (m_state) {
    case State::Refusing:
        finish();
        break;
    case State::Loading:
        fail(u"the page did not load within %1 s"_s.arg(seconds(m_loadTimeout)));
        break;
    case State::Reading:
        fail(u"the page did not answer within %1 s"_s.arg(seconds(ScriptTimeout)));
        break;
    case State::Idle:
        break;
    }
}

void BrowserListingPageReader::fail(const QString& error)
{
    m_details.error = error;
    finish();
}

void BrowserListingPageReader::finish()
{
    m_state = State::Idle;
    m_deadline.stop();
    dropPage();
    // A copy: a receiver may start the next read at once, which clears the details.
    const ListingPageDetails details = m_details;
    emit finished(details);
}

void BrowserListingPageReader::dropPage()
{
    if (!m_page)
        return;
    QWebEnginePage* page = m_page;
    m_page.clear();
    page->disconnect(this);
    // A load that hangs is cut off now, not when the page is deleted: the server sees the request end.
    if (page->isLoading())
        page->triggerAction(QWebEnginePage::Stop);
    // Later: this may run inside one of the page's own signals.
    page->deleteLater();
}

} // namespace hvx
