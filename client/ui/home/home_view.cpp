/*
 * Builds the home screen and turns the controller's signals into what is seen. A click on a tab
 * item goes to the controller's selectTab; the view changes when tabIndexChanged comes back and
 * showTab builds the page if needed, switches the stack and marks the item. Full screen and
 * sign-out arrive the same way, as a hidden side bar and a shown overlay. A tab's number must
 * equal its position in pages_, built_ and tabItems_, because showTab uses one index for them.
 */
#include "ui/home/home_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/config.h"
#include "generated/l10n.h"
#include "kit/confirm_dialog.h"
#include "kit/controller_registry.h"
#include "kit/scale.h"
#include "model/sign_in_beans.h"
#include "ui/about/about_dialog.h"
#include "ui/common/tip.h"
#include "ui/home/home_controller.h"
#include "ui/home/home_pages.h"
#include "ui/home/home_widgets.h"
#include "ui/setting/setting_dialog.h"

void HomeBinding::dependencies() {
  ControllerRegistry::instance().lazyPut<HomeController>([] { return std::make_unique<HomeController>(); });
}

namespace {

// The account button as assistive technology sees it: a menu button whose menu is its child (a
// popup is no window of the application's tree, so without this the menu could not be found).
class AccountButtonAccessible : public QAccessibleWidget {
 public:
  explicit AccountButtonAccessible(QToolButton* button) : QAccessibleWidget(button, QAccessible::ButtonMenu) {}
  // The menu is found as a direct child of the button, which holds because the constructor of
  // HomeView passes the button as the menu's parent; with another parent childCount would be 0.
  QMenu* menu() const { return widget()->findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly); }
  int childCount() const override { return menu() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 && menu() ? QAccessible::queryAccessibleInterface(menu()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && menu() && child->object() == menu() ? 0 : -1;
  }
  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(const QString& name) override {
    if (name == showMenuAction() || name == pressAction()) static_cast<QToolButton*>(widget())->click();
  }
};

// Qt offers objects that need an interface to the installed factories; a nullptr answer leaves the
// object to the others. The name test keeps other tool buttons on their normal interface.
QAccessibleInterface* accountButtonAccessible(const QString&, QObject* object) {
  auto* button = qobject_cast<QToolButton*>(object);
  return button && button->objectName() == QLatin1String("accountMenuButton") ? new AccountButtonAccessible(button)
                                                                              : nullptr;
}

// What the account entry shows: the account's alias, else the user name.
QString accountText() {
  // signInInfo can be empty, and an alias with the literal text "null" counts as none; both cases
  // fall back to the user name.
  QString alias = Config::signInInfo ? Config::signInInfo->alias() : QString();
  if (alias.isEmpty() || alias == QStringLiteral("null")) alias = Config::userName;
  return alias;
}

}  // namespace

HomeView::HomeView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("homeView"));
  auto& registry = ControllerRegistry::instance();
  if (!registry.isRegistered<HomeController>()) HomeBinding::dependencies();
  controller_ = registry.find<HomeController>();
  const S& s = S::current();

  // ---- side bar ----
  sideBar_ = new QWidget(this);
  sideBar_->setObjectName(QStringLiteral("homeSideBar"));
  auto* card = new QWidget(sideBar_);
  card->setObjectName(QStringLiteral("homeSideCard"));
  card->setAttribute(Qt::WA_StyledBackground);
  card->setStyleSheet(QStringLiteral("#homeSideCard { background: white; border-right: 1px solid #E3EAED; }"));

  static const bool accessible = (QAccessible::installFactory(accountButtonAccessible), true);
  Q_UNUSED(accessible);
  auto* account = new QToolButton(card);
  account->setObjectName(QStringLiteral("accountMenuButton"));
  setTip(account, s.home_pop_account());
  account->setIcon(QIcon(QStringLiteral(":/images/corvane/ic_user.png")));
  account->setAutoRaise(true);
  account->setCursor(Qt::PointingHandCursor);
  account->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  accountMenu_ = new QMenu(account);
  accountMenu_->setObjectName(QStringLiteral("accountMenu"));
  auto addEntry = [this](const char* name, const QString& icon, const QString& text) {
    QAction* a = accountMenu_->addAction(QIcon(icon), text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  QAction* accountEntry = addEntry("accountAction", QStringLiteral(":/images/corvane/ic_me_mid.png"), accountText());
  accountMenu_->addSeparator();
  QAction* about = addEntry("aboutAction", QStringLiteral(":/images/corvane/ic_about.png"), s.home_pop_about());
  accountMenu_->addSeparator();
  QAction* signout = addEntry("signoutAction", QStringLiteral(":/images/corvane/ic_sign_out.png"), s.home_pop_signout());
  // The text is read again whenever the menu opens, so an alias or user name that changed after
  // the view was built is shown.
  connect(accountMenu_, &QMenu::aboutToShow, accountEntry, [accountEntry] { accountEntry->setText(accountText()); });
  connect(about, &QAction::triggered, this, &HomeView::openAbout);
  connect(signout, &QAction::triggered, this, &HomeView::logoutDialog);
  connect(account, &QToolButton::clicked, this, [this, account] {
    accountMenu_->popup(account->mapToGlobal(QPoint(account->width(), 0)));
  });

  // The tab strip scrolls when the window is too low for it; no indicator line, no divider.
  auto* tabScroll = new QScrollArea(card);
  tabScroll->setObjectName(QStringLiteral("homeTabScroll"));
  tabScroll->setFrameShape(QFrame::NoFrame);
  tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  tabScroll->setWidgetResizable(true);
  tabScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* tabStrip = new QWidget(tabScroll);
  tabStrip->setObjectName(QStringLiteral("homeTabBar"));
  auto* tabLayout = new QVBoxLayout(tabStrip);
  tabLayout->setContentsMargins(0, 0, 0, 0);
  tabLayout->setSpacing(0);
  for (const NimbraHomeTab& tab : controller_->tabs()) {
    auto* item = new NimbraHomeTabItem(tab.label, tab.icon, tab.selectedIcon, tabStrip);
    item->setObjectName(QStringLiteral("homeTab%1").arg(tab.index));
    // The lambda outlives the loop, so it keeps a copy of the number. The click does not mark the
    // item; showTab does that once the controller reports the tab.
    const int index = tab.index;
    connect(item, &QAbstractButton::clicked, controller_, [this, index] { controller_->selectTab(index); });
    tabItems_ << item;
    tabLayout->addWidget(item);
  }
  tabLayout->addStretch();
  tabScroll->setWidget(tabStrip);

  settings_ = new NimbraHomeTabItem(s.home_setting(), QStringLiteral(":/images/corvane/ic_system setting.png"), {}, card);
  settings_->setObjectName(QStringLiteral("settingsButton"));
  settings_->setLabelColors(Qt::black, Qt::black);
  connect(settings_, &QAbstractButton::clicked, this, &HomeView::openSettings);

  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(0, 12, 0, 12);
  cardLayout->setSpacing(12);
  cardLayout->addWidget(account, 0, Qt::AlignHCenter);
  cardLayout->addWidget(tabScroll, 1);
  cardLayout->addWidget(settings_);
  auto* sideLayout = new QHBoxLayout(sideBar_);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  sideLayout->addWidget(card);
  sideLayout->addStretch();

  // ---- pages ----
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("homePages"));
  // A holder per tab fills the stack at once, so its positions are fixed before a page exists; the
  // nullptr in built_ marks a page still to be made.
  for (int i = 0; i < controller_->tabs().size(); ++i) {
    auto* holder = new QWidget(pages_);
    holder->setObjectName(QStringLiteral("homePageHolder%1").arg(i));
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    pages_->addWidget(holder);
    built_ << nullptr;
  }

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(sideBar_);
  layout->addWidget(pages_, 1);

  overlay_ = new BusyOverlay(this);

  connect(controller_, &HomeController::tabIndexChanged, this, &HomeView::showTab);
  connect(controller_, &HomeController::isFullScreenChanged, sideBar_, [this](bool on) { sideBar_->setVisible(!on); });
  connect(controller_, &HomeController::isLoggingOutChanged, overlay_, [this](bool on) {
    overlay_->setVisible(on);
    if (on) overlay_->raise();
  });
  connect(&Scale::instance(), &Scale::changed, this, &HomeView::applyScale);
  applyScale();
  // No signal announces the tab that is already selected, so the first page is built by a direct
  // call.
  showTab(controller_->tabIndex());
}

QWidget* HomeView::page(int index) const { return index >= 0 && index < built_.size() ? built_[index] : nullptr; }

// Runs for the first tab and on every tabIndexChanged. The page is made once and later visits
// reuse it; an index outside built_ is ignored.
void HomeView::showTab(int index) {
  if (index < 0 || index >= built_.size()) return;
  if (!built_[index]) {
    QWidget* holder = pages_->widget(index);
    const auto& make = HomePages::slot(static_cast<HomeTab>(index)).page;
    // An empty slot and a factory that returns nullptr both lead to the placeholder. It is stored
    // in built_ too, so a page plugged in afterwards is not picked up by this view.
    QWidget* page = make ? make(holder) : nullptr;
    if (!page) {
      // No screen plugged in for this tab: an empty page.
      page = new QWidget(holder);
      page->setObjectName(QStringLiteral("homePlaceholder%1").arg(index));
    }
    holder->layout()->addWidget(page);
    built_[index] = page;
  }
  // Must be read before setCurrentIndex, or the old position is lost and the slide has no
  // direction.
  const int from = pages_->currentIndex();
  pages_->setCurrentIndex(index);
  if (from != index && pages_->isVisible()) {
    // The pages move vertically, in step with the vertical tab strip.
    QWidget* holder = pages_->widget(index);
    auto* slide = new QPropertyAnimation(holder, "pos", holder);
    slide->setDuration(200);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    // With pages 600 high, going from tab 0 to tab 2 starts the new page at y = 150 and moves it
    // up to 0; going back starts it at -150.
    slide->setStartValue(QPoint(0, index > from ? pages_->height() / 4 : -pages_->height() / 4));
    slide->setEndValue(QPoint(0, 0));
    slide->start(QAbstractAnimation::DeleteWhenStopped);
  }
  for (int i = 0; i < tabItems_.size(); ++i) tabItems_[i]->setSelected(i == index);
}

// Called once by the constructor and again whenever Scale reports a change, so sizes that follow
// the scale belong here. The card and the account button are looked up by the object names given
// in the constructor.
void HomeView::applyScale() {
  const Scale& s = Scale::instance();
  sideBar_->setFixedWidth(s.wi(75));
  sideBar_->findChild<QWidget*>(QStringLiteral("homeSideCard"))->setFixedWidth(s.wi(72));
  // The lower limits take over when the scale is small: if r(24) gives 12, the icon stays 16 and
  // the button is at least 24 high.
  const int icon = qMax(16, qRound(s.r(24)));
  if (auto* account = sideBar_->findChild<QToolButton*>(QStringLiteral("accountMenuButton"))) {
    account->setIconSize(QSize(icon, icon));
    account->setFixedSize(s.wi(72), qMax(icon + 8, s.hi(48)));
  }
  accountMenu_->setStyleSheet(QStringLiteral("QMenu { background: white; }"
                                             "QMenu::item { min-height: %1px; padding: 0 24px 0 12px; color: black; }"
                                             "QMenu::item:selected { background: #E2F3FF; }"
                                             "QMenu::separator { height: 1px; background: #CFD8DC; }")
                                  .arg(qMax(24, s.hi(48))));
  for (auto* item : tabItems_) item->setFixedHeight(qMax(40, s.hi(56)));
  settings_->setFixedHeight(qMax(40, s.hi(56)));
}

// open() returns at once, so the dialog lives on the heap and deletes itself on closing. Only the
// confirm button leads to logout; cancel and other ways of closing just end the dialog.
void HomeView::logoutDialog() {
  const S& s = S::current();
  auto* dialog = new ConfirmDialog(s.signout_confirm_msg(), s.common_confirm(), s.common_cancel(), this);
  dialog->setObjectName(QStringLiteral("logoutDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog->confirmButton(), &QPushButton::clicked, this, [this, dialog] {
    // Closed first, so the confirmation is gone before the sign-out shows the overlay. Deletion
    // waits for the event loop, which keeps dialog valid in this handler.
    dialog->close();
    controller_->logout();
  });
  connect(dialog->cancelButton(), &QPushButton::clicked, dialog, &QDialog::close);
  dialog->open();
}

void HomeView::openSettings() { SettingDialog::show(this); }

void HomeView::openAbout() { AboutNimbraDialog::show(this); }


void HomeView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The top-level window is only certain once the view has been placed in it, so it is passed on
  // at each show and not from the constructor.
  controller_->watchWindow(window());
}
