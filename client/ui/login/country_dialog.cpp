/*
 * Lets the user search and pick a region while the sign-in controller holds the data. Typing goes
 * to setSearchText, the controller filters its list and answers with shownRegionListChanged, and
 * fillList rebuilds the rows; a click maps the row number back to the controller's list and passes
 * the region to pickRegion. Rows and shownRegionList must therefore stay in the same order. The
 * search text stays in the controller when the dialog closes.
 */
#include "ui/login/country_dialog.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/theme.h"
#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "kit/scale.h"
#include "ui/login/login_controller.h"

CountryDialog::CountryDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("countryDialog"));
  setModal(true);
  // The dialog covers its window, transparent around its box, so that a click beside the box
  // reaches it and closes it.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  // Taken once, at construction: the dialog takes on the parent window's position and size, and
  // the scaled sizes below are not recomputed either.
  if (parent) setGeometry(parent->window()->geometry());
  // The controller of the sign-in screen that is showing (one is made only if none exists).
  auto& registry = ControllerRegistry::instance();
  controller_ = registry.find<LoginController>();
  if (!controller_) controller_ = registry.put<LoginController>([] { return std::make_unique<LoginController>(); });

  const S& s = S::current();
  const Scale& sc = Scale::instance();
  setWindowTitle(s.login_phone_country());

  box_ = new QWidget(this);
  box_->setObjectName(QStringLiteral("countryBox"));
  box_->setStyleSheet(QStringLiteral("#countryBox { background: white; }"));
  box_->setFixedSize(sc.wi(320), sc.hi(420));

  auto* titleBar = new QWidget(box_);
  titleBar->setObjectName(QStringLiteral("countryTitleBar"));
  titleBar->setFixedHeight(sc.hi(32));
  titleBar->setStyleSheet(QStringLiteral("#countryTitleBar { background: white; border-bottom: 2px solid #e0e0e0; }"));
  auto* title = new QLabel(s.login_phone_country(), titleBar);
  title->setObjectName(QStringLiteral("countryTitle"));
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet(QStringLiteral("color: black; font-size: %1px;").arg(sc.spi(12)));
  auto* close = new QToolButton(titleBar);
  close->setObjectName(QStringLiteral("countryCloseButton"));
  // Artwork, not a glyph: a "✕" depends on the installed fonts and may not be drawn at all.
  close->setIcon(QIcon(QStringLiteral(":/images/corvane/ic_close.png")));
  close->setIconSize(QSize(sc.wi(16), sc.wi(16)));
  close->setAutoRaise(true);
  close->setFixedSize(sc.wi(16), sc.wi(16));
  close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
  auto* titleLayout = new QHBoxLayout(titleBar);
  titleLayout->setContentsMargins(sc.wi(24), 0, sc.wi(8), sc.hi(6));
  titleLayout->addWidget(title, 1);
  titleLayout->addWidget(close, 0, Qt::AlignBottom);

  search_ = new QLineEdit(box_);
  search_->setObjectName(QStringLiteral("countrySearch"));
  search_->setText(controller_->searchText());  // reopening shows the last search
  search_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid black; border-radius: 4px; font-size: %1px; }")
                             .arg(sc.spi(14)));
  auto* cancel = new QPushButton(s.common_cancel(), box_);
  cancel->setObjectName(QStringLiteral("countryCancelButton"));
  // Enter in the search field would otherwise press this button, as QDialog does with an
  // auto-default one, and wipe the search.
  cancel->setAutoDefault(false);
  cancel->setFixedSize(sc.wi(64), sc.hi(32));
  // The box is small: the usual side padding would cut longer words ("Abbrechen", "Annuleren").
  cancel->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 2px; }"));
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(8, 8, 8, 8);
  searchRow->setSpacing(8);
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(cancel);

  list_ = new QListWidget(box_);
  list_->setObjectName(QStringLiteral("countryList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid %1; padding: 6px; }")
                           .arg(QColor(Theme::labelDark).name()));

  auto* boxLayout = new QVBoxLayout(box_);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  boxLayout->setSpacing(0);
  boxLayout->addWidget(titleBar);
  boxLayout->addLayout(searchRow);
  boxLayout->addSpacing(8);
  auto* listRow = new QVBoxLayout;
  listRow->setContentsMargins(12, 8, 12, 8);
  listRow->addWidget(list_);
  boxLayout->addLayout(listRow, 1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(box_, 0, Qt::AlignCenter);

  // Filled before the signals are connected: a search kept from last time has already filtered the
  // controller's list, so nothing needs to be sent to it.
  fillList();
  connect(controller_, &LoginController::shownRegionListChanged, this, &CountryDialog::fillList);
  connect(search_, &QLineEdit::textChanged, controller_, &LoginController::setSearchText);
  connect(cancel, &QPushButton::clicked, search_, &QLineEdit::clear);  // empties the search, stays open
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int row = list_->row(item);
    const auto& shown = controller_->shownRegionList();
    if (row >= 0 && static_cast<size_t>(row) < shown.size()) {
      // A copy, so the region stays intact even if a handler of pickRegion's signals refills the
      // controller's list.
      const Region picked = shown[static_cast<size_t>(row)];
      controller_->pickRegion(picked);
    }
    accept();
  });
}

// Row n shows element n of shownRegionList, which the click handler relies on, so adding a sort or
// a header row here would pick wrong regions. clear() deletes the old items; passing list_ to the
// constructor appends the new one and makes the list its owner.
void CountryDialog::fillList() {
  list_->clear();
  for (const Region& r : controller_->shownRegionList()) {
    // With en "Germany" and code text "49" the row reads "Germany   +49"; without en just the plus
    // sign and the code remain.
    auto* item = new QListWidgetItem(r.en.value_or(QString()) + QStringLiteral("   +") + r.codeText(), list_);
    item->setTextAlignment(Qt::AlignCenter);
  }
}

// box_ is a direct child, so its geometry and the event position share the dialog's coordinates.
// Presses inside the box that no child has taken arrive here too and go on to QDialog.
void CountryDialog::mousePressEvent(QMouseEvent* event) {
  // A click outside the box closes the dialog, as a modal barrier does.
  if (!box_->geometry().contains(event->position().toPoint())) {
    reject();
    return;
  }
  QDialog::mousePressEvent(event);
}
