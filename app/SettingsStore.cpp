#include <app/SettingsStore.h>

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

Q_LOGGING_CATEGORY(lcSettings, "harvexa.settings")

const QString InterfaceValue = u"Interface"_s;
const QString WidthValue = u"Width"_s;
const QString TimerValue = u"Timer"_s;
const QString SplitScreenValue = u"SplitScreen"_s;
const QString CsvColumnNamesValue = u"CsvColumnNames"_s;
const QString VisitListingPagesValue = u"VisitListingPages"_s;

} // namespace

SettingsStore::SettingsStore(KeyStore store, SettingsTarget& target)
    : m_store(std::move(store)), m_target(target)
{}

void SettingsStore::ReadInterfaceAndWidth()
{
    const std::optional<StoreKey> key = m_store.openKey(KeyPath.toString(), false);

    const QString style = key ? key->readString(InterfaceValue).value_or(QString()) : QString();
    if (style.isEmpty() || !m_target.setActiveStyle(style))
        m_target.setActiveStyle(DefaultStyle.toString());

    const std::optional<qint32> width = key ? key->readInteger(WidthValue) : std::nullopt;
    m_target.setResultsPanelWidth(width.value_or(DefaultWidth));

    // The pause keeps its low eight bits while the caption shows the number as stored.
    if (const std::optional<qint32> timer = key ? key->readInteger(TimerValue) : std::nullopt) {
        m_target.setPauseSeconds(quint8(quint32(*timer) & 0xFFu));
        m_target.setTimerCaption(u"Timer ("_s + QString::number(*timer) + u")"_s);
    } else {
        m_target.setPauseSeconds(DefaultTimerSeconds);
    }
    const auto switchOn = [&key](const QString& name) { return key && key->readInteger(name).value_or(0) != 0; };
    m_target.setCsvColumnNames(switchOn(CsvColumnNamesValue));
    m_target.setVisitListingPages(switchOn(VisitListingPagesValue));
}

void SettingsStore::SetInterfaceAndWidth()
{
    try {
        std::optional<StoreKey> key = m_store.openKey(KeyPath.toString(), true);
        key->writeString(InterfaceValue, m_target.activeStyleName());
        key->writeInteger(WidthValue, m_target.resultsPanelWidth());
        key->writeInteger(TimerValue, m_target.timerSeconds());
        key->writeInteger(CsvColumnNamesValue, m_target.csvColumnNames() ? 1 : 0);
        key->writeInteger(VisitListingPagesValue, m_target.visitListingPages() ? 1 : 0);
    } catch (const KeyStoreError& error) {
        // A setting that cannot be stored is not worth interrupting the user for; the log keeps it.
        qCWarning(lcSettings, "settings not stored: %ls", qUtf16Printable(error.message()));
    }
}

void SettingsStore::RestoreSplitter()
{
    const std::optional<StoreKey> key = m_store.openKey(KeyPath.toString(), false);
    if (!key)
        return;
    m_target.setSplitScreenDown(key->readInteger(SplitScreenValue).value_or(0) != 0);
}

void SettingsStore::SaveSplitter()
{
    std::optional<StoreKey> key = m_store.openKey(KeyPath.toString(), true);
    key->writeInteger(SplitScreenValue, m_target.splitScreenDown() ? 1 : 0);
}

} // namespace hvx
