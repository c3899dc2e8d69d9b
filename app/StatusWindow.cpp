#include <app/StatusWindow.h>

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QSvgRenderer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

constexpr int BorderWidth = 3;
constexpr QSize ClientSize(394, 169);
constexpr QSize LogoSize(119, 135);

QPixmap renderLogo(qreal devicePixelRatio)
{
    QPixmap logo(LogoSize * devicePixelRatio);
    logo.setDevicePixelRatio(devicePixelRatio);
    logo.fill(Qt::transparent);
    QSvgRenderer renderer(u":/logo.svg"_s);
    QPainter painter(&logo);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(LogoSize)));
    return logo;
}

QFont tahoma(int pixelSize)
{
    QFont font(u"Tahoma"_s);
    font.setPixelSize(pixelSize);
    return font;
}

// Places a child by its position in the client area, which lies inside the border.
void placeInClient(QWidget* child, QPoint clientPos)
{
    child->move(clientPos + QPoint(BorderWidth, BorderWidth));
}

} // namespace

StatusWindow::StatusWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"frmSplashScreen"_s);
    setWindowTitle(u"HVX-SplashScreen"_s);
    setWindowModality(Qt::NonModal);
    setFont(tahoma(11));
    setContentsMargins(BorderWidth, BorderWidth, BorderWidth, BorderWidth);
    setFixedSize(ClientSize + QSize(2 * BorderWidth, 2 * BorderWidth));

    m_Image1 = new QLabel(this);
    m_Image1->setObjectName(u"Image1"_s);
    m_Image1->setPixmap(renderLogo(devicePixelRatio()));
    m_Image1->setFixedSize(LogoSize);
    placeInClient(m_Image1, {15, 15});

    m_lblTitle = new QLabel(u"Harvexa [HVX]"_s, this);
    m_lblTitle->setObjectName(u"lblTitle"_s);
    m_lblTitle->setFont(tahoma(19));
    m_lblTitle->adjustSize();
    placeInClient(m_lblTitle, {168, 56});
    auto* glow = new QGraphicsDropShadowEffect(m_lblTitle);
    glow->setOffset(0, 0);
    glow->setBlurRadius(3);
    glow->setColor(palette().color(QPalette::Base));
    m_lblTitle->setGraphicsEffect(glow);

    m_lblMessages = new QLabel(u"Initializing..."_s, this);
    m_lblMessages->setObjectName(u"lblMessages"_s);
    m_lblMessages->setTextFormat(Qt::PlainText);
    // Room up to the right edge and down to the bottom of the client area: a short progress line
    // sits where it always did, a longer message (a capture waiting on the directory's human check)
    // wraps below it instead of running off the edge.
    m_lblMessages->setFixedWidth(ClientSize.width() - 168 - 8);
    m_lblMessages->setWordWrap(true);
    m_lblMessages->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeInClient(m_lblMessages, {168, 91});
    fitMessage();

    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry())
                 .topLeft());
}

StatusWindow::~StatusWindow() = default;

void StatusWindow::setMessage(const QString& message)
{
    m_lblMessages->setText(message);
    fitMessage();
}

void StatusWindow::fitMessage()
{
    // As tall as its lines, so the rest of the surface stays free to click the window away.
    const int room = ClientSize.height() - 91 - 8;
    m_lblMessages->setFixedHeight(std::min(room, m_lblMessages->heightForWidth(m_lblMessages->width())));
}

QString StatusWindow::message() const
{
    return m_lblMessages->text();
}

void StatusWindow::FormClick()
{
    hide();
}

bool StatusWindow::isFreeSurface(const QPoint& pos) const
{
    return rect().contains(pos) && childAt(pos) == nullptr;
}

void StatusWindow::mousePressEvent(QMouseEvent* event)
{
    // Labels pass their presses on to us; only a press on the bare surface starts a click.
    m_pressedOnSurface = event->button() == Qt::LeftButton && isFreeSurface(event->position().toPoint());
    event->accept();
}

void StatusWindow::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click =
        m_pressedOnSurface && event->button() == Qt::LeftButton && isFreeSurface(event->position().toPoint());
    m_pressedOnSurface = false;
    event->accept();
    if (click)
        FormClick();
}

void StatusWindow::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    painter.fillRect(contentsRect(), palette().color(QPalette::Window));
}

} // namespace hvx
