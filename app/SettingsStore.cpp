/*
 * Moves the kept settings between the settings file's group and a SettingsTarget.
 * applyStoredSettings reads each value, falls back to a default when it is missing, and pushes it
 * to the target; storeSettings collects the same values from the target, along with the pause the
 * store holds, and writes them in one call. The split state has its own read and write pair.
 * Switches are stored as 1 or 0.
 */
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
const QString CsvByteOrderMarkValue = u"CsvByteOrderMark"_s;
const QString SaveFolderValue = u"SaveFolder"_s;

} // namespace

QString TimerCaption(qint64 seconds)
{
    return u"Timer (%1\")"_s.arg(seconds);
}

SettingsStore::SettingsStore(SettingsFile file, SettingsTarget& target)
    : m_file(std::move(file)), m_target(target)
{}

void SettingsStore::applyStoredSettings()
{
    const QString style = m_file.readString(Group, InterfaceValue).value_or(QString());
    // A missing name, or one the target does not know, falls back to DefaultStyle.
    if (style.isEmpty() || !m_target.setActiveStyle(style))
        m_target.setActiveStyle(DefaultStyle.toString());

    // Without a kept width the results panel keeps the split that the button shows.
    if (const std::optional<qint32> width = m_file.readInteger(Group, WidthValue))
        m_target.setResultsPanelWidth(*width);

    // The pause keeps its low eight bits while the caption shows the number as stored.
    if (const std::optional<qint32> timer = m_file.readInteger(Group, TimerValue)) {
        // Only the low byte becomes the pause: a stored 300 gives 300 & 0xFF = 44 seconds, and -1
        // gives 255, while the caption still shows the stored number.
        m_pauseSeconds = quint8(quint32(*timer) & 0xFFu);
        m_target.setTimerCaption(TimerCaption(*timer));
    } else {
        // With no stored timer the caption is left as the target has it.
        m_pauseSeconds = DefaultTimerSeconds;
    }
    m_target.setCsvColumnNames(switchOn(CsvColumnNamesValue));
    m_target.setVisitListingPages(switchOn(VisitListingPagesValue));
    m_target.setCsvByteOrderMark(switchOn(CsvByteOrderMarkValue));
    // A missing folder leaves the target's own; a stored empty string is still applied.
    if (const std::optional<QString> folder = m_file.readString(Group, SaveFolderValue))
        m_target.setSaveFolder(*folder);
}

void SettingsStore::storeSettings()
{
    const QString group = Group.toString();
    try {
        // The split state is not part of this write, so it keeps whatever storeSplit last wrote.
        m_file.write({
            {group, InterfaceValue, m_target.activeStyleName()},
            {group, WidthValue, qint32(m_target.resultsPanelWidth())},
            {group, TimerValue, qint32(m_pauseSeconds)},
            {group, CsvColumnNamesValue, qint32(m_target.csvColumnNames() ? 1 : 0)},
            {group, VisitListingPagesValue, qint32(m_target.visitListingPages() ? 1 : 0)},
            {group, CsvByteOrderMarkValue, qint32(m_target.csvByteOrderMark() ? 1 : 0)},
            {group, SaveFolderValue, m_target.saveFolder()},
        });
    } catch (const SettingsError& error) {
        // A setting that cannot be stored is not worth interrupting the user for; the log keeps it.
        qCWarning(lcSettings, "settings not stored: %ls", qUtf16Printable(error.message()));
    }
}

void SettingsStore::applyStoredSplit()
{
    // Without the group the button keeps its current state rather than being forced up.
    if (!m_file.groupExists(Group))
        return;
    m_target.setSplitScreenDown(switchOn(SplitScreenValue));
}

void SettingsStore::storeSplit()
{
    // Unlike storeSettings, a write failure is not caught here.
    m_file.writeInteger(Group, SplitScreenValue, m_target.splitScreenDown() ? 1 : 0);
}

bool SettingsStore::switchOn(const QString& name) const
{
    // A missing or non-numeric value reads as 0, which means off.
    return m_file.readInteger(Group, name).value_or(0) != 0;
}

} // namespace hvx
