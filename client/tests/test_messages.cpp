// The message texts: every key gives its English text, through the built-in English and through
// the compiled English table alike; the locale delegate and the brand word.
#include <QtTest>
#include <map>
#include <set>

#include "config/env.h"
#include "generated/l10n.h"
#include "generated/message_lookup.h"
#include "generated/messages_all.h"

namespace {
// Checks the message texts against an English list kept by hand, so a changed text has to be
// changed in two places to pass. The X-macro list in messages.def is turned into a map from key
// name to getter, and that map is compared with the hand-written list, first by key set and then
// text by text. The same text check is repeated after different loads: an unknown locale, the
// compiled English table and unsupported languages. The loaded locale is shared by the whole
// process, so each S::load carries over into the test slots that follow. The remaining slots cover
// choosing a language, the form of locale names and replacing the brand word.
struct Expected {
  const char* key;
  const char* english;
};
// The English texts as the product defines them (written out here, apart from the code's table).
const Expected kExpected[] = {
    {"alert_all_active", "All activities"},
    {"alert_empty_tips", "No alert"},
    {"alert_go_check", "Go to check"},
    {"alert_humanoid", "Human motion"},
    {"alert_motion_event", "Motion alert"},
    {"alert_sound_alert", "Sound alert"},
    {"alert_tamper", "Anti-removal alert"},
    {"alert_visitor_call", "Visitor call"},
    {"cloud_ai_type_human", "Person"},
    {"cloud_ai_type_package", "Package"},
    {"cloud_ai_type_pet", "Pet"},
    {"cloud_ai_type_vehicle", "Vehicle"},
    {"common_cancel", "Cancel"},
    {"common_confirm", "Confirm"},
    {"common_continue", "Continue"},
    {"common_deleted", "Deleted"},
    {"common_done", "Done"},
    {"common_error", "Error"},
    {"common_ok", "OK"},
    {"common_refresh", "Refresh"},
    {"common_tips", "Tips"},
    {"common_today", "Today"},
    {"countDown_haveStopped", "Have stopped"},
    {"countDown_msg", "Through the Internet, it allow to \n view live video for up to 10 minutes\n each time.\n Click \"Continue\" to continue viewing."},
    {"dialog_new_version_1", "New Version"},
    {"home_alert", "Alert"},
    {"home_camera", "Camera"},
    {"home_connecting", "Connecting..."},
    {"home_deleted_by_owner", "Camera is deleted by owner"},
    {"home_devices", "Devices"},
    {"home_force_tips", "A new version has been detected, you can upgrade to experience it now."},
    {"home_no_device_info", "No device paired"},
    {"home_offline", "Offline"},
    {"home_online", "Online"},
    {"home_pop_about", "About"},
    {"home_pop_account", "Account"},
    {"home_pop_signout", "Sign out"},
    {"home_quad", "Quad screen"},
    {"home_setting", "Settings"},
    {"localFile_movies", "Videos"},
    {"localFile_picture", "Photos"},
    {"localFile_title", "Local file"},
    {"login_agreement_tap_string", "Terms of Use"},
    {"login_email", "Email"},
    {"login_enter_username", "Enter Username"},
    {"login_password", "Password"},
    {"login_phone_country", "Country/region"},
    {"login_phone_number", "Phone number"},
    {"login_remember", "remember me"},
    {"login_sign_in", "Sign in"},
    {"login_welcome_to_lunmark", "Welcome to Lunmark"},
    {"me_about_privacy_policy", "Privacy Policy"},
    {"me_enter_password", "Enter Password"},
    {"me_select_all", "Select all"},
    {"play_empty", "Select the camera that you want to view live"},
    {"play_error_offline", "Camera is offline"},
    {"play_establishing_channel", "establishing secure channel..."},
    {"play_msg_not_play", "Please play the video first."},
    {"play_network_interruption", "reconnect"},
    {"play_preraring", "preparing to play video..."},
    {"play_title_delete", "Delete"},
    {"play_title_download", "Download"},
    {"quadScreen_add_camera", "Add camera"},
    {"quadScreen_creatGroup", "Create a group"},
    {"quadScreen_creatGroupName", "Enter group name"},
    {"quadScreen_delete_group", "Are you sure to delete the group?"},
    {"quadScreen_exists", "Group naming cannot be the same"},
    {"quadScreen_group", "1 Group"},
    {"quadScreen_manageGroup", "Manage group"},
    {"quadScreen_remove", "Are you sure to remove the camera from the current group?"},
    {"quadScreen_tip_cameras", "Please select cameras"},
    {"quadScreen_tip_name", "Please enter group name"},
    {"set_off", "Off"},
    {"set_upgrading", "Upgrading"},
    {"setting_change", "Change"},
    {"setting_download_location", "Download location："},
    {"setting_photo", "Local photo"},
    {"setting_video", "Local video"},
    {"signout_confirm_desc", "Click Confirm to sign out your account"},
    {"signout_confirm_msg", "Confirm sign out?"},};

using Getter = std::function<QString(const S&)>;
// Includes messages.def with both macros defined to add one map entry per message, so a key added
// there appears here without further edits. #key gives the name as written, and s.key() calls the
// member of that same name.
std::map<QString, Getter> gettersByKey() {
  std::map<QString, Getter> out;
#define NMB_MSG(key, english) out[QStringLiteral(#key)] = [](const S& s) { return s.key(); };
// Messages that take a number get a fixed 7 only so that they fit the common Getter signature;
// their wording is checked with other numbers in checkAllTexts.
#define NMB_MSG_N(key, english) out[QStringLiteral(#key)] = [](const S& s) { return s.key(7); };
#include "generated/messages.def"
#undef NMB_MSG
#undef NMB_MSG_N
  return out;
}
}  // namespace

// Qt Test runs the slots in declaration order, and englishBeforeAnyLoad relies on it: a slot
// placed before it must not call S::load.
class TestMessages : public QObject {
  Q_OBJECT
 private:
  // Compares the texts of whatever locale is loaded now, so the caller loads first. A failing
  // check returns only from this helper; the calling slot goes on, with the test already marked as
  // failed.
  void checkAllTexts(const char* where) {
    const S& s = S::current();
    const auto getters = gettersByKey();
    for (const Expected& e : kExpected) {
      const auto it = getters.find(QString::fromLatin1(e.key));
      QVERIFY2(it != getters.end(), e.key);
      // The keys are plain ASCII, but the texts need UTF-8: the wide colon in the download
      // location text is three bytes, which Latin-1 would read as three characters.
      QCOMPARE(it->second(s), QString::fromUtf8(e.english));
    }
    // Messages outside kExpected, as they take a number or are checked only in part. The number
    // goes in without a singular form, so 1 gives "1 devices".
    QCOMPARE(s.alert_summary_count(3), QStringLiteral("3 device(s) recorded alert clips"));
    QCOMPARE(s.countDown_stopAfter(0), QStringLiteral("Stop after 0s"));
    QCOMPARE(s.countDown_stopAfter(600), QStringLiteral("Stop after 600s"));
    QCOMPARE(s.home_device_num(1), QStringLiteral("1 devices"));
    QCOMPARE(s.quadScreen_groups(12), QStringLiteral("12 Groups"));
    QVERIFY2(s.me_about_us_tips().contains(QStringLiteral("Lunmark")), where);
  }

 private slots:
  // Adding a message means raising both counts and listing its key, either in kExpected or among
  // the five names below. Today that is 80 + 5 = 85.
  void keySetIsComplete() {
    const auto getters = gettersByKey();
    QCOMPARE(static_cast<int>(getters.size()), 85);
    QCOMPARE(static_cast<int>(S::messages().size()), 85);
    std::set<QString> expected;
    for (const Expected& e : kExpected) expected.insert(QString::fromLatin1(e.key));
    for (const char* k : {"alert_summary_count", "countDown_stopAfter", "home_device_num", "quadScreen_groups",
                          "me_about_us_tips"}) {
      expected.insert(QString::fromLatin1(k));
    }
    // Each getter key being expected, together with equal sizes, proves the two sets are the same.
    // A key listed twice collapses in the set and shows up as a size mismatch.
    for (const auto& [key, getter] : getters) QVERIFY2(expected.count(key) == 1, qPrintable(key));
    QCOMPARE(expected.size(), getters.size());
  }

  void englishBeforeAnyLoad() {
    QCOMPARE(S::messageLocale(), QStringLiteral("en_US"));
    // Without a table every text is the built-in English.
    S::load(QStringLiteral("xx"));
    checkAllTexts("built-in");
  }

  void englishFromTheCompiledTable() {
    QVERIFY(initializeMessages(QStringLiteral("en")));
    // The table itself holds each text (not only the fall-back).
    const MessageLookup* table = findExact(QStringLiteral("en"));
    QVERIFY(table);
    // Reads the table directly, since a getter could hide a missing entry behind the built-in
    // English. A missing entry becomes an empty string here, which matches none of the expected
    // texts.
    for (const Expected& e : kExpected) QCOMPARE(table->text(e.key).value_or(QString()), QString::fromUtf8(e.english));
    S::load(QStringLiteral("en"));
    QCOMPARE(S::messageLocale(), QStringLiteral("en"));
    checkAllTexts("table");
    // Names the full-width colon by its code point, so swapping it for an ASCII ':' in both lists
    // would still fail.
    QVERIFY(S::current().setting_download_location().endsWith(QChar(0xFF1A)));
  }

  // With neither Swahili nor Korean supported, resolve has no match in the list and must still
  // return a usable locale, English.
  void unsupportedLanguageFallsBackToEnglish() {
    const QLocale resolved = AppLocalizationDelegate::resolve({QStringLiteral("sw-KE"), QStringLiteral("ko")});
    QCOMPARE(resolved.language(), QLocale::English);
    AppLocalizationDelegate::load(resolved);
    checkAllTexts("fallback");
    S::load(QStringLiteral("ko"));  // no Korean table: English
    checkAllTexts("ko");
  }

  // Qt Test runs the slot of the same name once per row. The regional tags show that support goes
  // by language: "en-GB" passes without being a language of its own.
  void delegateSupportsTheFourteenLanguages_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("supported");
    QTest::newRow("en-GB") << "en-GB" << true;
    QTest::newRow("zh-Hant-TW") << "zh-Hant-TW" << true;
    QTest::newRow("pt-BR") << "pt-BR" << true;
    QTest::newRow("vi") << "vi" << true;
    QTest::newRow("he") << "he" << false;
    QTest::newRow("iw (retired he)") << "iw" << false;
    QTest::newRow("ko") << "ko" << false;
  }
  void delegateSupportsTheFourteenLanguages() {
    QFETCH(QString, tag);
    QFETCH(bool, supported);
    QCOMPARE(AppLocalizationDelegate::isSupported(QLocale(tag)), supported);
    QCOMPARE(AppLocalizationDelegate::supportedLanguages().size(), 14);
    QVERIFY(!AppLocalizationDelegate::shouldReload());
  }

  // An unsupported first choice is skipped rather than ending in English: ko-KR is passed over and
  // de-AT gives German. Only the language is compared, not the region.
  void resolvePicksFirstSupported() {
    QCOMPARE(AppLocalizationDelegate::resolve({QStringLiteral("ko-KR"), QStringLiteral("de-AT")}).language(),
             QLocale::German);
  }

  void localeNamesAreCanonicalised_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("en-us") << "en-us" << "en_US";
    QTest::newRow("pt_br") << "pt_br" << "pt_BR";
    QTest::newRow("de") << "de" << "de";
    // A four-letter script part keeps its mixed case, unlike the two-letter region in "en-us",
    // which becomes "US".
    QTest::newRow("zh_Hant") << "zh_Hant" << "zh_Hant";
  }
  void localeNamesAreCanonicalised() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(S::canonicalizedName(in), out);
  }

  // The getter still returns the text with "Lunmark"; the replacement is a separate call for the
  // screen to make.
  void brandWordReplacedOnlyWhereAsked() {
    S::load(QStringLiteral("en"));
    const QString welcome = S::current().login_welcome_to_lunmark();
    QCOMPARE(welcome, QStringLiteral("Welcome to Lunmark"));
    QCOMPARE(Env::getFlavorStringAll(welcome), QStringLiteral("Welcome to ") + Env::config().name);
    // Every occurrence is replaced, and case matters: for a flavour named X the result is "X and
    // X, not lunmark".
    QCOMPARE(Env::getFlavorStringAll(QStringLiteral("Lunmark and Lunmark, not lunmark")),
             Env::config().name + QStringLiteral(" and ") + Env::config().name + QStringLiteral(", not lunmark"));
  }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file, so its
// generated code has to be compiled in this same unit.
QTEST_MAIN(TestMessages)
#include "test_messages.moc"
