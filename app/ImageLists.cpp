/*
 * Builds the icon lists for the toolbar and the object view from SVG resources. Each list is sized
 * by its enum's Count and filled by index.
 */
#include <app/ImageLists.h>

#include <QIcon>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

QIcon picture(QStringView name)
{
    // The name gives the resource path, so "back" becomes ":/icons/back.svg".
    return QIcon(u":/icons/"_s + name + u".svg"_s);
}

} // namespace

QList<QIcon> makeImageListToolBar()
{
    // Sized to Count first so that each enum value indexes its own slot; a slot not assigned below
    // stays a default, null icon.
    QList<QIcon> list(ToolBarImage::Count);
    list[ToolBarImage::CaptureRunning] = picture(u"capture-running");
    list[ToolBarImage::Back] = picture(u"back");
    list[ToolBarImage::Forward] = picture(u"forward");
    list[ToolBarImage::Stop] = picture(u"stop");
    list[ToolBarImage::Refresh] = picture(u"refresh");
    list[ToolBarImage::Home] = picture(u"home");
    list[ToolBarImage::Directory] = picture(u"directory");
    list[ToolBarImage::Pictures] = picture(u"pictures");
    list[ToolBarImage::CaptureIdle] = picture(u"capture-idle");
    list[ToolBarImage::Split] = picture(u"split");
    list[ToolBarImage::Timer] = picture(u"timer");
    list[ToolBarImage::Data] = picture(u"data");
    return list;
}

QList<QIcon> makeImageListObjectView()
{
    QList<QIcon> list(ObjectViewImage::Count);
    list[ObjectViewImage::RemoveDuplicates] = picture(u"remove-duplicates");
    list[ObjectViewImage::Clear] = picture(u"clear");
    list[ObjectViewImage::Save] = picture(u"save");
    return list;
}

} // namespace hvx
