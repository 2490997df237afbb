/*
 * Builds the sign-in screen and binds it to a LoginController found in the ControllerRegistry, so
 * the binding has to be registered before a view is constructed. The constructor creates the
 * widgets, copies the controller's current state into them and then wires signals both ways:
 * controller changes update the widgets, while typing, ticking and clicking call the controller.
 * Scaled sizes and fonts are kept apart in applyScale, which runs at the end of construction and
 * again on Scale::changed. A click on the region field opens a dialog, and the field's new text
 * arrives through the controller.
 */
#include "ui/login/login_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/env.h"
#include "config/theme.h"
#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "kit/scale.h"
#include "ui/common/fade_in_image_placeholder.h"
#include "ui/login/country_dialog.h"
#include "ui/login/login_controller.h"

void LoginBinding::dependencies() {
  ControllerRegistry::instance().lazyPut<LoginController>([] { return std::make_unique<LoginController>(); });
}

namespace {
// Sets just the parent and object name. Width and font come from applyScale, which names its three
// fields one by one, so a new field must be added there too.
QLineEdit* field(const QString& name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}
}  // namespace

LoginView::LoginView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loginView"));
  // A plain child widget does not paint its palette's Window colour unless auto-fill is on, so the
  // white background needs both settings.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  // The pointer is used unconditionally below, and Q_ASSERT checks it in debug builds only, so
  // LoginBinding::dependencies() must have run first.
  controller_ = ControllerRegistry::instance().find<LoginController>();
  Q_ASSERT(controller_);
  const S& s = S::current();

  logo_ = new FadeInImagePlaceholder(QStringLiteral(":/images/corvane/ic_logo.png"), QSize(48, 48), 500, this);
  welcome_ = new QLabel(Env::getFlavorStringAll(s.login_welcome_to_lunmark()), this);
  welcome_->setObjectName(QStringLiteral("welcomeLabel"));
  welcome_->setAlignment(Qt::AlignCenter);

  loading_ = new QLabel(this);
  loading_->setObjectName(QStringLiteral("loginLoading"));
  loading_->setAlignment(Qt::AlignCenter);
  // QLabel::setMovie does not take ownership, so the label is made the movie's parent to tie their
  // lifetimes. applyScale replaces the scaled size set here.
  auto* movie = new QMovie(QStringLiteral(":/images/corvane/login.gif"), QByteArray(), loading_);
  movie->setScaledSize(QSize(256, 256));
  loading_->setMovie(movie);

  form_ = new QWidget(this);
  form_->setObjectName(QStringLiteral("loginForm"));
  // Besides creating the label, records it in fieldLabels_, the list through which applyScale sets
  // its width and font size.
  auto labelFor = [this](const QString& name, const QString& text) {
    auto* l = new QLabel(text, form_);
    l->setObjectName(name);
    fieldLabels_ << l;
    return l;
  };
  region_ = field(QStringLiteral("regionField"), form_);
  region_->setReadOnly(true);
  region_->setCursor(Qt::PointingHandCursor);
  // QLineEdit has no clicked signal, so the press on this read-only field is picked up in
  // eventFilter.
  region_->installEventFilter(this);
  userName_ = field(QStringLiteral("userNameField"), form_);
  password_ = field(QStringLiteral("passwordField"), form_);
  password_->setEchoMode(QLineEdit::Password);
  signIn_ = new QPushButton(s.login_sign_in(), form_);
  signIn_->setObjectName(QStringLiteral("signInButton"));
  // Inside a QDialog, Enter can press an auto-default button. Turning this off keeps that from
  // happening wherever the view is placed.
  signIn_->setAutoDefault(false);
  remember_ = new QCheckBox(form_);
  remember_->setObjectName(QStringLiteral("rememberMe"));
  rememberLabel_ = new QLabel(s.login_remember(), form_);
  rememberLabel_->setObjectName(QStringLiteral("rememberLabel"));
  rememberLabel_->setBuddy(remember_);

  auto* formLayout = new QVBoxLayout(form_);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->setSpacing(0);
  auto addField = [&](QLabel* label, QLineEdit* edit, int spaceAfter) {
    formLayout->addWidget(label, 0, Qt::AlignHCenter);
    formLayout->addWidget(edit, 0, Qt::AlignHCenter);
    formLayout->addSpacing(spaceAfter);
  };
  addField(labelFor(QStringLiteral("regionLabel"), s.login_phone_country()), region_, 24);
  addField(labelFor(QStringLiteral("userNameLabel"), s.login_email() + QLatin1Char('/') + s.login_phone_number()),
           userName_, 24);
  addField(labelFor(QStringLiteral("passwordLabel"), s.login_password()), password_, 40);
  formLayout->addWidget(signIn_, 0, Qt::AlignHCenter);
  formLayout->addSpacing(8);
  auto* rememberRow = new QHBoxLayout;
  rememberRow->setSpacing(6);
  rememberRow->addWidget(remember_);
  rememberRow->addWidget(rememberLabel_);
  rememberRow->addStretch();
  // The row needs a widget of its own so that applyScale can give it the fields' width. With the
  // stretch at its end, the checkbox then lines up with the fields' left edge instead of being
  // centred.
  auto* rememberBox = new QWidget(form_);
  rememberBox->setObjectName(QStringLiteral("rememberRow"));
  rememberBox->setLayout(rememberRow);
  rememberRow->setContentsMargins(0, 0, 0, 0);
  formLayout->addWidget(rememberBox, 0, Qt::AlignHCenter);

  // The form and the animation share this column. A hidden widget takes no room in a layout, so
  // the visible one fills the place, and the two stretches keep the whole group vertically
  // centred.
  auto* column = new QVBoxLayout(this);
  column->addStretch();
  column->addWidget(logo_, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  column->addWidget(welcome_);
  column->addSpacing(32);
  column->addWidget(form_, 0, Qt::AlignHCenter);
  column->addWidget(loading_, 0, Qt::AlignHCenter);
  column->addStretch();

  // Controller -> view.
  auto showLogging = [this](bool logging) {
    form_->setVisible(!logging);
    loading_->setVisible(logging);
    if (logging) loading_->movie()->start();
    else loading_->movie()->stop();
  };
  // Called once by hand because the signal reports later changes only; without it, both the form
  // and the animation would start out visible.
  showLogging(controller_->isLogging());
  connect(controller_, &LoginController::isLoggingChanged, this, showLogging);
  signIn_->setEnabled(controller_->canSignIn());
  connect(controller_, &LoginController::canSignInChanged, signIn_, &QPushButton::setEnabled);
  remember_->setChecked(controller_->rememberMe());
  connect(controller_, &LoginController::rememberMeChanged, remember_, &QCheckBox::setChecked);
  // Makes a slot that writes to the field only when the text differs. setText moves the cursor to
  // the end, so writing back the text just typed would disturb an edit in the middle of a word.
  auto syncText = [](QLineEdit* edit) {
    return [edit](const QString& text) {
      if (edit->text() != text) edit->setText(text);
    };
  };
  // These first values are set before the fields' textChanged signals are connected, so filling
  // the form is not reported to the controller as typing.
  userName_->setText(controller_->userName());
  password_->setText(controller_->password());
  region_->setText(controller_->regionText());
  connect(controller_, &LoginController::userNameChanged, userName_, syncText(userName_));
  connect(controller_, &LoginController::passwordChanged, password_, syncText(password_));
  connect(controller_, &LoginController::regionTextChanged, region_, syncText(region_));

  // View -> controller.
  connect(userName_, &QLineEdit::textChanged, controller_, &LoginController::setUserName);
  connect(password_, &QLineEdit::textChanged, controller_, &LoginController::setPassword);
  // The action key moves on; neither field signs in by itself.
  connect(userName_, &QLineEdit::returnPressed, password_, [this] { password_->setFocus(); });
  // This and rememberMeChanged form a loop that ends by itself, since toggled fires only when the
  // checked state really changes.
  connect(remember_, &QCheckBox::toggled, controller_, &LoginController::setRememberMe);
  connect(signIn_, &QPushButton::clicked, controller_, &LoginController::login);

  // Must come after all widgets, the field labels and the movie exist, because applyScale
  // dereferences them.
  applyScale();
  connect(&Scale::instance(), &Scale::changed, this, &LoginView::applyScale);
}

// Safe to repeat: sizes are computed from the fixed design values, not from the current ones, so
// scale changes do not add up.
void LoginView::applyScale() {
  const Scale& s = Scale::instance();
  logo_->setDisplaySize(QSize(s.wi(48), s.wi(48)));
  QFont wf = welcome_->font();
  wf.setBold(true);
  wf.setPixelSize(s.spi(18));
  welcome_->setFont(wf);
  welcome_->setStyleSheet(QStringLiteral("color: black;"));
  const int fieldWidth = s.wi(256);
  for (QLineEdit* edit : {region_, userName_, password_}) {
    edit->setFixedWidth(fieldWidth);
    QFont f = edit->font();
    f.setPixelSize(s.spi(14));
    edit->setFont(f);
  }
  for (QLabel* label : fieldLabels_) {
    label->setFixedWidth(fieldWidth);
    label->setStyleSheet(QStringLiteral("color: grey; font-size: %1px;").arg(s.spi(12)));
  }
  signIn_->setFixedSize(fieldWidth, s.hi(40));
  QFont bf = signIn_->font();
  bf.setBold(true);
  bf.setPixelSize(s.spi(14));
  signIn_->setFont(bf);
  rememberLabel_->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                                    .arg(QColor(Theme::labelDark).name())
                                    .arg(s.spi(12)));
  // QString::arg replaces every occurrence of the lowest-numbered marker, so three arguments fill
  // five places. The radius is half the side: a 14 px box gets 7 px and is drawn as a circle.
  remember_->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: %1px; height: %1px; border-radius: %2px;"
                                          " border: 1px solid grey; }"
                                          "QCheckBox::indicator:checked { background: %3; border-color: %3; }")
                               .arg(s.spi(14))
                               .arg(s.spi(14) / 2)
                               .arg(QColor(Theme::primary).name()));
  // The row has no member variable and is found by its object name, so the name here and in the
  // constructor must stay the same.
  form_->parentWidget()->findChild<QWidget*>(QStringLiteral("rememberRow"))->setFixedWidth(fieldWidth);
  // One value for both sides keeps the animation square, and the label is fixed to the same size
  // as the movie's frames.
  const int side = qRound(s.r(256));
  loading_->movie()->setScaledSize(QSize(side, side));
  loading_->setFixedSize(side, side);
}

// Acts on the release of any mouse button over the region field and consumes that event; the rest
// goes to the base class.
bool LoginView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == region_ && event->type() == QEvent::MouseButtonRelease) {
    openRegionDialog();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// open() returns at once, so the dialog lives on the heap and deletes itself on closing. No result
// is read here: the region field changes through regionTextChanged.
void LoginView::openRegionDialog() {
  auto* dialog = new CountryDialog(window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}
