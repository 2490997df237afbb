// The catalogue: the 14 tables (their keys, the texts the product fixes, the argument forms, the
// line-break and colon facts), the registry's name verification, and which table the system's
// preferred locales choose.
#include <QFile>
#include <QXmlStreamReader>
#include <QtTest>
#include <map>

#include "config/env.h"
#include "generated/l10n.h"
#include "generated/message_lookup.h"
#include "generated/messages_all.h"

namespace {
// This list is compared whole with deferredLibraries(), so its alphabetical order matters as much
// as its contents. A further language needs an entry here, plus a row in each data function that
// covers all the tables.
const QStringList kLanguages = {"cs", "de", "en", "es", "fr", "it", "ja", "nl", "pt", "ru", "th", "tr", "vi", "zh"};

// One .ts file as written: message id -> (source, translation), in file order.
struct TsTable {
  // Kept apart from the map because a map would merge a repeated id and lose the file order; the
  // list shows both when compared with the keys.
  QStringList ids;
  std::map<QString, QString> translation;
};
// A file that cannot be opened gives an empty table rather than an error, which the caller notices
// as a mismatch of ids.
TsTable readTs(const QString& language) {
  TsTable out;
  QFile f(QStringLiteral(NIMBRA_I18N_DIR "/messages_") + language + QStringLiteral(".ts"));
  if (!f.open(QIODevice::ReadOnly)) return out;
  QXmlStreamReader xml(&f);
  QString id;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("message")) {
      // The id is remembered across loop turns, because the translation is a child element that
      // arrives in a later token and is stored under the last message seen.
      id = xml.attributes().value(QLatin1String("id")).toString();
      out.ids << id;
    } else if (xml.name() == QLatin1String("translation")) {
      // By default readElementText() raises a reader error on a nested element, which also ends
      // the loop through atEnd(), so a translation has to be plain text.
      out.translation[id] = xml.readElementText();
    }
  }
  return out;
}

// Asks the compiled table directly, without S and its built-in English texts. A gap therefore
// shows up as a marker in the failure message instead of passing as English. The default n of -1
// stands for "no number given".
QString text(const QString& language, const char* key, int n = -1) {
  const MessageLookup* table = findExact(language);
  return table ? table->text(key, n).value_or(QStringLiteral("<missing>")) : QStringLiteral("<no table>");
}
}  // namespace

// QtTest runs the private slots in declaration order, and calls a slot once per row where a
// function of the same name with _data exists. The language loaded through S is shared by the
// whole process and outlives a test, so a test that reads through S first loads the language it
// needs. Tests that use only text() do not depend on it.
class TestCatalogue : public QObject {
  Q_OBJECT
 private slots:
  // Ties three sources together for each language: the key list in S::messages(), the .ts file on
  // disk and the compiled table. A text changed in one of them alone fails here.
  void everyTableHoldsExactlyTheKeys() {
    QStringList keys;
    for (const S::Message& m : S::messages()) keys << QString::fromLatin1(m.key);
    // The count is pinned, so adding or removing a message means changing this number as well.
    QCOMPARE(keys.size(), 85);
    QCOMPARE(deferredLibraries(), kLanguages);
    for (const QString& language : kLanguages) {
      const TsTable ts = readTs(language);
      // This has to come before the at() below. QCOMPARE leaves the function on a mismatch, so an
      // unreadable file, which yields no ids, stops here instead of making at() throw for an
      // absent key.
      QCOMPARE(ts.ids, keys);  // the same keys in key order, none more
      const MessageLookup* table = findExact(language);
      QVERIFY2(table, qPrintable(language));
      QCOMPARE(table->localeName(), language);
      for (const S::Message& m : S::messages()) {
        const QString written = ts.translation.at(QString::fromLatin1(m.key));
        const QString where = language + QLatin1Char(' ') + QLatin1String(m.key);
        // Trimming serves only this emptiness test; the comparison below uses the untrimmed text,
        // since some translations end in a blank on purpose.
        QVERIFY2(!written.trimmed().isEmpty(), qPrintable(where));
        // Checked in both directions: a message that takes a number must hold %n in every
        // language, and one that takes none must not hold it.
        QVERIFY2(written.contains(QLatin1String("%n")) == m.takesNumber, qPrintable(where));
        // The compiled table gives the text exactly as written, blanks and line breaks included.
        QCOMPARE(table->text(m.key).value_or(QString()), written);
      }
      // An unknown key gives an empty optional, not an empty text, so callers can tell a missing
      // message from a blank one.
      QVERIFY(!table->text("no_such_key"));
    }
  }

  // The argument forms, with the number where each language puts it.
  void argumentForms_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("stopAfter");
    QTest::addColumn<QString>("devices");
    QTest::addColumn<QString>("groups");
    // The language code serves both as the row's name in the test output and as the value of the
    // first column. The texts go through fromUtf8 because most hold characters outside Latin-1.
    auto row = [](const char* l, const char* a, const char* b, const char* c, const char* d) {
      QTest::newRow(l) << QString::fromLatin1(l) << QString::fromUtf8(a) << QString::fromUtf8(b)
                       << QString::fromUtf8(c) << QString::fromUtf8(d);
    };
    row("en", "30 device(s) recorded alert clips", "Stop after 30s", "30 devices", "30 Groups");
    row("cs", "30 zařízení zaznamenalo výstražné sekvence", "Zastaví se za 30s", "30 zařízení", "30 skupin/y");
    row("de", "30 Geräte haben Warnvideos aufgezeichnet", "Stoppen nach 30s", "30 Geräte", "30 Gruppen");
    row("es", "Clips de alerta grabados en 30 dispositivo(s)", "Detente después 30s", "30 dispositivos", "30 Grupos");
    row("fr", "30 périphérique(s) enregistré(s) clips d'alerte", "Arrêter ensuite 30s", "30 appareils", "30 groupes");
    row("it", "Filmati di allarme registrati di 30 dispositivo(i)", "Termina dopo 30s", "30 dispositivi", "30 Gruppi");
    row("ja", "30台のデバイスが警報録画を記録しました", "30秒後に停止", "30台デバイス", "30 グループ");
    row("nl", "30 apparaten hebben waarschuwingsvideo's opgenomen", "Stop na 30s", "30 apparaten", "30 Groepen");
    row("pt", "Clips de alerta gravados em dispositivo(s) de 30", "Pare depois de 30s", "30 dispositivos", "30 Grupos");
    row("tr", "30 cihaz(lar) uyarı klibi kaydetti", "30s sonra dur", "30 cihaz", "30 Gruplar");
    row("vi", "30 (các) clip cảnh báo được ghi lại của thiết bị", "Dừng sau 30s", "30 thiết bị", "30 Nhóm");
    row("zh", "30个设备产生了告警短片", "30秒后停止", "30个设备", "30个分组");
    row("ru", "Устройств с записями тревог: 30", "Остановка через 30 с", "Устройств: 30", "Групп: 30");
    row("th", "30 อุปกรณ์บันทึกคลิปแจ้งเตือน", "หยุดใน 30 วินาที", "30 อุปกรณ์", "30 กลุ่ม");
  }
  void argumentForms() {
    QFETCH(QString, language);
    QFETCH(QString, summary);
    QFETCH(QString, stopAfter);
    QFETCH(QString, devices);
    QFETCH(QString, groups);
    QCOMPARE(text(language, "alert_summary_count", 30), summary);
    QCOMPARE(text(language, "countDown_stopAfter", 30), stopAfter);
    QCOMPARE(text(language, "home_device_num", 30), devices);
    QCOMPARE(text(language, "quadScreen_groups", 30), groups);
    // Through S, once the language is loaded; 0 and large numbers are written out in full.
    S::load(language);
    QCOMPARE(S::current().countDown_stopAfter(30), stopAfter);
    // The expected text is derived from the row by swapping the digits: "30 devices" becomes "0
    // devices". This works because "30" appears in these texts only as the number, and it also
    // shows that the wording does not change for zero.
    QCOMPARE(S::current().home_device_num(0), QString(devices).replace(QStringLiteral("30"), QStringLiteral("0")));
    // No digit grouping is allowed: the English row gives "123456 Groups", not "123,456 Groups".
    QCOMPARE(S::current().quadScreen_groups(123456), QString(groups).replace(QStringLiteral("30"), QStringLiteral("123456")));
  }

  // The texts the product fixes, verbatim (trailing blanks included), and the per-table facts.
  void fixedRowsAndFacts_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("signIn");
    QTest::addColumn<QString>("welcome");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<int>("lineBreaks");
    QTest::addColumn<QString>("colonEnd");
    const QString ascii = QStringLiteral(":");
    // U+FF1A, the full-width colon, is a different character from the ASCII one, so endsWith()
    // tells the two apart.
    const QString fullWidth = QString(QChar(0xFF1A));
    auto row = [](const char* l, const char* a, const char* b, const char* c, int breaks, const QString& colon) {
      QTest::newRow(l) << QString::fromLatin1(l) << QString::fromUtf8(a) << QString::fromUtf8(b) << QString::fromUtf8(c)
                       << breaks << colon;
    };
    row("en", "Sign in", "Welcome to Lunmark", "Camera", 3, fullWidth);
    row("cs", "Přihlásit se", "Vítejte v Lunmark", "Kamera", 3, ascii);
    row("de", "Einloggen", "Hallo zum Lunmark", "Kamera", 3, ascii);
    row("es", "Registrarse", "Bienvenido a Lunmark", "Cámara", 3, ascii);
    row("fr", "Identifiez-vous", "Bienvenue chez Lunmark", "Caméra ", 3, ascii);
    row("it", "Accedi ", "Benvenuto a Lunmark", "Camera", 3, ascii);
    row("ja", "サインイン", "Lunmarkへようこそ", "カメラ", 1, fullWidth);
    row("nl", "Inloggen", "Welkom bij Lunmark", "Beveiligingscamera", 3, ascii);
    row("pt", "Iniciar sessão", "Bem-vindo a Lunmark", "Câmera", 3, ascii);
    // The Turkish ending includes the blank before the colon. It therefore differs from the bare
    // full-width colon, and the test's no-blank check does not apply to this row.
    row("tr", "oturum aç", "Lunmark'a Hoş Geldiniz", "Kamera", 2, QStringLiteral(" ") + fullWidth);
    row("vi", "Đăng nhập", "Chào mừng đến với Lunmark", "Camera", 3, ascii);
    row("zh", "登录", "欢迎来到Lunmark", "摄像机", 1, fullWidth);
    row("ru", "Войти", "Добро пожаловать в Lunmark", "Камера", 3, ascii);
    row("th", "เข้าสู่ระบบ", "ยินดีต้อนรับสู่ Lunmark", "กล้อง", 3, ascii);
  }
  void fixedRowsAndFacts() {
    QFETCH(QString, language);
    QFETCH(QString, signIn);
    QFETCH(QString, welcome);
    QFETCH(QString, camera);
    QFETCH(int, lineBreaks);
    QFETCH(QString, colonEnd);
    QCOMPARE(text(language, "login_sign_in"), signIn);
    QCOMPARE(text(language, "login_welcome_to_lunmark"), welcome);
    QCOMPARE(text(language, "home_camera"), camera);
    // Counts line feeds, not lines: a value of 3 means the text spans four lines. The cast matches
    // the int column whatever size type count() returns.
    QCOMPARE(int(text(language, "countDown_msg").count(QLatin1Char('\n'))), lineBreaks);
    const QString location = text(language, "setting_download_location");
    QVERIFY2(location.endsWith(colonEnd), qPrintable(location));
    // Not a blank before a colon where the form has none (the full-width forms of en/ja/zh).
    if (colonEnd == QString(QChar(0xFF1A))) QVERIFY(!location.chopped(1).endsWith(QLatin1Char(' ')));
    // The brand word: in the welcome line and the (unshown) rights line, nowhere else; the sign-in
    // screen's replacement finds it in every language.
    const QString shownWelcome = Env::getFlavorStringAll(welcome);
    // Both halves matter: the configured name must appear and the original word must be gone. The
    // second half can hold only while the configured name does not itself contain "Lunmark".
    QVERIFY(shownWelcome.contains(Env::config().name) && !shownWelcome.contains(QLatin1String("Lunmark")));
    QVERIFY(text(language, "me_about_us_tips").contains(QLatin1String("Lunmark")));
    for (const S::Message& m : S::messages()) {
      const QString key = QLatin1String(m.key);
      // These two keys are the only ones allowed to carry the brand word. Another message that
      // needs it has to be added here, and its display has to go through the same replacement as
      // the welcome line.
      if (key == QLatin1String("login_welcome_to_lunmark") || key == QLatin1String("me_about_us_tips")) continue;
      QVERIFY2(!text(language, m.key, 1).contains(QLatin1String("Lunmark")), m.key);
    }
    // A key in quotes in the countdown text is the Continue button's own label.
    QVERIFY2(text(language, "countDown_msg").contains(text(language, "common_continue")), qPrintable(language));
  }

  // Russian and Thai users see their own language, not another table's.
  void russianAndThaiAreTheirOwn() {
    // The pairs are the bounds, both inclusive, of the Unicode blocks for Cyrillic and Thai.
    for (const auto& [language, first, last] : {std::tuple{"ru", 0x0400, 0x04FF}, std::tuple{"th", 0x0E00, 0x0E7F}}) {
      for (const S::Message& m : S::messages()) {
        const QString t = text(QLatin1String(language), m.key, 1);
        // Dutch is the table compared against, key by key, so even a single text shared with it
        // fails.
        QVERIFY2(t != text(QStringLiteral("nl"), m.key, 1), m.key);
        // One character from the block is enough, so Latin names and digits may be mixed in. A
        // text made up only of those fails, however, even if it would be right in that language.
        const bool script = std::any_of(t.begin(), t.end(), [&](QChar c) { return c.unicode() >= first && c.unicode() <= last; });
        QVERIFY2(script, qPrintable(QLatin1String(language) + QLatin1Char(' ') + QLatin1String(m.key)));
      }
    }
  }

  // Loading the English table changes nothing a user sees.
  void englishTableEqualsTheBuiltInTexts() {
    // No table exists for "xx", so S::text() falls back to the English text passed to it. That
    // gives the baseline, which must be collected before "en" is loaded.
    S::load(QStringLiteral("xx"));
    QVERIFY(!registeredMessagesFor(QStringLiteral("xx")));
    std::vector<QString> builtIn;
    for (const S::Message& m : S::messages()) {
      // Messages without a number are asked with -1 all four times. Each message thus adds four
      // entries, 85 × 4 = 340 in all, and the index below stays simple.
      for (int n : {-1, 0, 1, 600}) builtIn.push_back(S::text(m.key, m.english, m.takesNumber ? n : -1));
    }
    S::load(QStringLiteral("en"));
    QVERIFY(registeredMessagesFor(QStringLiteral("en")));
    // The index matches only while both passes go through the messages and the numbers in the same
    // order; change the two loops together.
    size_t i = 0;
    for (const S::Message& m : S::messages()) {
      for (int n : {-1, 0, 1, 600}) QCOMPARE(S::text(m.key, m.english, m.takesNumber ? n : -1), builtIn[i++]);
    }
  }

  void initializeMessagesVerifiesTheName_data() {
    QTest::addColumn<QString>("name");
    // The expected return value of initializeMessages(): whether some form of the name leads to a
    // table.
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("signIn");  // login_sign_in once loaded under that name
    QTest::newRow("de") << "de" << true << "Einloggen";
    QTest::newRow("de_AT: language part") << "de_AT" << true << "Einloggen";
    QTest::newRow("pt-br: canonical, then language") << "pt-br" << true << "Iniciar sessão";
    QTest::newRow("zh_Hant_TW") << "zh_Hant_TW" << true << "登录";
    QTest::newRow("JA: short names in lower case") << "JA" << true << "サインイン";
    // The retired code is not enough by itself: its modern form "he" has no table either, so the
    // name is not found and the English text shows.
    QTest::newRow("iw: retired, no table") << "iw" << false << "Sign in";
    QTest::newRow("ko") << "ko" << false << "Sign in";
    QTest::newRow("empty") << "" << false << "Sign in";
    // "fallback" is the last name the search tries, but no table carries it, so asking for it
    // outright also fails.
    QTest::newRow("fallback") << "fallback" << false << "Sign in";
    // The name starts with "de", but is cut to a language part only at a separator in third or
    // fourth place. Here those are "u" and "t", so the German table is not chosen.
    QTest::newRow("deu: no separator at 3rd/4th") << "deutsch" << false << "Sign in";
  }
  void initializeMessagesVerifiesTheName() {
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QString, signIn);
    QCOMPARE(initializeMessages(name), found);
    S::load(name);
    // For the names that are not found this expects "Sign in": loading an unknown language shows
    // English and does not keep the previous row's language.
    QCOMPARE(S::current().login_sign_in(), signIn);
    // A second registration returns the same and changes nothing.
    const MessageLookup* before = registeredMessagesFor(S::messageLocale());
    QCOMPARE(initializeMessages(name), found);
    // Compares pointers, so the second call must leave the very same table object registered, not
    // an equal copy.
    QCOMPARE(registeredMessagesFor(S::messageLocale()), before);
  }

  void verificationOrder() {
    // Builds a predicate that accepts a single name, so each result shows that the search reached
    // that candidate. The inner lambda copies the name because it outlives the call that made it.
    auto only = [](const QString& accepted) { return [accepted](const QString& n) { return n == accepted; }; };
    QCOMPARE(intl::verifiedLocale(QStringLiteral("en-us"), only(QStringLiteral("en_US"))), QStringLiteral("en_US"));
    // A retired language code is replaced with its modern one and the region is kept: iw_IL
    // becomes he_IL. The next line shows the region dropped as well.
    QCOMPARE(intl::verifiedLocale(QStringLiteral("iw_IL"), only(QStringLiteral("he_IL"))), QStringLiteral("he_IL"));
    QCOMPARE(intl::verifiedLocale(QStringLiteral("iw_IL"), only(QStringLiteral("he"))), QStringLiteral("he"));
    QCOMPARE(intl::verifiedLocale(QStringLiteral("in"), only(QStringLiteral("id"))), QStringLiteral("id"));
    QCOMPARE(intl::verifiedLocale(QStringLiteral("xx"), only(QStringLiteral("fallback"))), QStringLiteral("fallback"));
    // When nothing is accepted the result is a null string. English is not among the candidates
    // for "xx"; choosing it is left to the callers.
    QVERIFY(intl::verifiedLocale(QStringLiteral("xx"), only(QStringLiteral("en"))).isNull());
    // The name itself wins over its shorter forms.
    QStringList asked;
    // Refusing every name forces the search through its whole sequence, which the list records.
    intl::verifiedLocale(QStringLiteral("pt-br"), [&](const QString& n) {
      asked << n;
      return false;
    });
    // The order is the name as given, its canonical form, then its language part. The repeats
    // belong to the expected sequence, so a search that skipped names already tried would fail
    // here.
    QCOMPARE(asked, (QStringList{"pt-br", "pt_BR", "pt", "pt-br", "pt_BR", "pt", "fallback"}));
  }

  // The system's preferred locales, in order, choose the table.
  void localeChoice_data() {
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("signIn");
    QTest::newRow("de_AT") << QStringList{"de_AT"} << "de" << "Einloggen";
    // The order of preference beats exactness: pt_BR matches only through its language part, yet
    // wins over the exact "en" after it.
    QTest::newRow("pt_BR, en") << QStringList{"pt_BR", "en"} << "pt" << "Iniciar sessão";
    // Serbian has no table, so the search moves on to the next preference before it settles for
    // English.
    QTest::newRow("sr, fr") << QStringList{"sr", "fr"} << "fr" << "Identifiez-vous";
    QTest::newRow("zh_Hant_TW") << QStringList{"zh_Hant_TW"} << "zh" << "登录";
    QTest::newRow("ja-JP, en-US") << QStringList{"ja-JP", "en-US"} << "ja" << "サインイン";
    QTest::newRow("ru_RU") << QStringList{"ru_RU"} << "ru" << "Войти";
    QTest::newRow("th") << QStringList{"th"} << "th" << "เข้าสู่ระบบ";
    QTest::newRow("iw (retired he)") << QStringList{"iw"} << "en" << "Sign in";
    QTest::newRow("ko, then nothing known") << QStringList{"ko", "xx"} << "en" << "Sign in";
    QTest::newRow("xx") << QStringList{"xx"} << "en" << "Sign in";
    QTest::newRow("C") << QStringList{"C"} << "en" << "Sign in";
    // An empty preference list is valid input and gives English.
    QTest::newRow("none") << QStringList{} << "en" << "Sign in";
  }
  void localeChoice() {
    QFETCH(QStringList, preferred);
    QFETCH(QString, chosen);
    QFETCH(QString, signIn);
    const QLocale resolved = AppLocalizationDelegate::resolve(preferred);
    // Holds for the rows without a match too, so resolve() must always return a locale that load()
    // can take.
    QVERIFY(AppLocalizationDelegate::isSupported(resolved));
    const S& s = AppLocalizationDelegate::load(resolved);
    // The message locale is the name of the table, not of the request: de_AT ends up as "de".
    QCOMPARE(S::messageLocale(), chosen);
    QCOMPARE(s.login_sign_in(), signIn);
  }

  // Switching languages switches every text read afterwards, through any accessor.
  void switchingBackAndForth() {
    const S& first = S::load(QStringLiteral("ja"));
    QCOMPARE(first.home_setting(), QStringLiteral("設定"));
    S::load(QStringLiteral("tr"));
    QCOMPARE(S::current().home_setting(), QStringLiteral("Ayarlar"));
    // A freshly made S reads the same shared language as S::current(), so objects made at
    // different times show the same texts.
    QCOMPARE(S().home_setting(), QStringLiteral("Ayarlar"));
    S::load(QStringLiteral("ja"));
    QCOMPARE(S().common_cancel(), QStringLiteral("キャンセル"));
    // With no Korean table the texts go back to English; the Japanese loaded just before must not
    // remain.
    S::load(QStringLiteral("ko"));
    QCOMPARE(S().common_cancel(), QStringLiteral("Cancel"));
  }
};

// Supplies main(), which creates the application object and runs the slots. The .moc include after
// it is needed because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestCatalogue)
#include "test_catalogue.moc"
