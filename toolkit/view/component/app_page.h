#pragma once

#include <QRect>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

// The frame of every page: a title bar (a back arrow on pages above the home
// page, the title, then the actions added at its right end) above the body,
// and floating buttons over the body's lower right. The back arrow pops the
// page from its Navigator. The body's controls and the floating buttons stay
// clear of the notification cards' places at every size (CardPlacesReserve):
// no page computes where the cards are. Tab and Shift+Tab go round the
// page's controls in reading order (Qt's chain, kept so by FocusChain), and
// the page's focus proxy is its body's first control, so that the page
// opens there.
//
//   auto* page = new AppPage(QStringLiteral("Toolkit logs"));
//   page->addTitleBarWidget(new TasksProgress);
//   page->setBody(list);
//
// Object names: "pageTitle", "pageBack" (the page's own name is the caller's).
class AppPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleBarHeight = 56;

    explicit AppPage(QString title, bool showBack = true, QWidget* parent = nullptr);

    QString title() const;
    // The bar's leading widget (before the title): the back arrow, or a menu button on the home page.
    void setLeadingWidget(QWidget* widget);
    // Adds a widget at the right end of the title bar, after the earlier ones.
    void addTitleBarWidget(QWidget* widget);
    // The page's content below the title bar (the page takes ownership).
    void setBody(QWidget* body);
    QWidget* body() const { return _body; }
    QWidget* titleBar() const { return _titleBar; }
    // Buttons that float over the body's lower right, 16 units in from its
    // right edge and 32 from its bottom, or left of the card places where
    // they would meet them (the page takes ownership; after setBody).
    void setFloatingWidget(QWidget* floating);
    QWidget* floatingWidget() const { return _floating; }

signals:
    // The floating buttons moved (their geometry in the body's coordinates).
    void floatingWidgetPlaced(QRect geometry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The bar's icon buttons draw their white icons on a hover panel of a darker blue grey.
    static void keepIconSeenUnderTheMouse(QToolButton* button);
    void placeFloatingWidget();

    QWidget* _titleBar;
    QHBoxLayout* _barLayout;
    QLabel* _title;
    QWidget* _leading = nullptr;
    QVBoxLayout* _layout;
    QWidget* _body = nullptr;
    QWidget* _floating = nullptr;
};
