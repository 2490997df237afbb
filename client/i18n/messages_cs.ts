<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs">
<context>
    <name></name>
    <message id="alert_all_active">
        <source>All activities</source>
        <translation>Všechny aktivity</translation>
    </message>
    <message id="alert_empty_tips">
        <source>No alert</source>
        <translation>Žádná upozornění</translation>
    </message>
    <message id="alert_go_check">
        <source>Go to check</source>
        <translation>Zobrazit</translation>
    </message>
    <message id="alert_humanoid">
        <source>Human motion</source>
        <translation>Pohyb osoby</translation>
    </message>
    <message id="alert_motion_event">
        <source>Motion alert</source>
        <translation>Upozornění na pohyb</translation>
    </message>
    <message id="alert_sound_alert">
        <source>Sound alert</source>
        <translation>Upozornění na zvuk</translation>
    </message>
    <message id="alert_summary_count">
        <source>%n device(s) recorded alert clips</source>
        <translation>%n zařízení zaznamenalo výstražné sekvence</translation>
    </message>
    <message id="alert_tamper">
        <source>Anti-removal alert</source>
        <translation>Upozornění na sabotáž</translation>
    </message>
    <message id="alert_visitor_call">
        <source>Visitor call</source>
        <translation>Volání návštěvníka</translation>
    </message>
    <message id="cloud_ai_type_human">
        <source>Person</source>
        <translation>Osoba</translation>
    </message>
    <message id="cloud_ai_type_package">
        <source>Package</source>
        <translation>Balík</translation>
    </message>
    <message id="cloud_ai_type_pet">
        <source>Pet</source>
        <translation>Domácí zvíře</translation>
    </message>
    <message id="cloud_ai_type_vehicle">
        <source>Vehicle</source>
        <translation>Vozidlo</translation>
    </message>
    <message id="common_cancel">
        <source>Cancel</source>
        <translation>Zrušit</translation>
    </message>
    <message id="common_confirm">
        <source>Confirm</source>
        <translation>Potvrdit</translation>
    </message>
    <message id="common_continue">
        <source>Continue</source>
        <translation>Pokračovat</translation>
    </message>
    <message id="common_deleted">
        <source>Deleted</source>
        <translation>Smazáno</translation>
    </message>
    <message id="common_done">
        <source>Done</source>
        <translation>Hotovo</translation>
    </message>
    <message id="common_error">
        <source>Error</source>
        <translation>Chyba</translation>
    </message>
    <message id="common_ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="common_refresh">
        <source>Refresh</source>
        <translation>Obnovit</translation>
    </message>
    <message id="common_tips">
        <source>Tips</source>
        <translation>Tip</translation>
    </message>
    <message id="common_today">
        <source>Today</source>
        <translation>Dnes</translation>
    </message>
    <message id="countDown_haveStopped">
        <source>Have stopped</source>
        <translation>Zastaveno</translation>
    </message>
    <message id="countDown_msg">
        <source>Through the Internet, it allow to 
 view live video for up to 10 minutes
 each time.
 Click "Continue" to continue viewing.</source>
        <translation>Přes internet můžete sledovat
živé video vždy až 10 minut.
Klikněte na „Pokračovat“
pro další sledování.</translation>
    </message>
    <message id="countDown_stopAfter">
        <source>Stop after %ns</source>
        <translation>Zastaví se za %ns</translation>
    </message>
    <message id="dialog_new_version_1">
        <source>New Version</source>
        <translation>Nová verze</translation>
    </message>
    <message id="home_alert">
        <source>Alert</source>
        <translation>Upozornění</translation>
    </message>
    <message id="home_camera">
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message id="home_connecting">
        <source>Connecting...</source>
        <translation>Připojování...</translation>
    </message>
    <message id="home_deleted_by_owner">
        <source>Camera is deleted by owner</source>
        <translation>Kamera byla smazána vlastníkem</translation>
    </message>
    <message id="home_device_num">
        <source>%n devices</source>
        <translation>%n zařízení</translation>
    </message>
    <message id="home_devices">
        <source>Devices</source>
        <translation>Zařízení</translation>
    </message>
    <message id="home_force_tips">
        <source>A new version has been detected, you can upgrade to experience it now.</source>
        <translation>Je k dispozici nová verze. Aktualizujte nyní a vyzkoušejte ji.</translation>
    </message>
    <message id="home_no_device_info">
        <source>No device paired</source>
        <translation>Žádné spárované zařízení</translation>
    </message>
    <message id="home_offline">
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message id="home_online">
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message id="home_pop_about">
        <source>About</source>
        <translation>O aplikaci</translation>
    </message>
    <message id="home_pop_account">
        <source>Account</source>
        <translation>Účet</translation>
    </message>
    <message id="home_pop_signout">
        <source>Sign out</source>
        <translation>Odhlásit se</translation>
    </message>
    <message id="home_quad">
        <source>Quad screen</source>
        <translation>Čtyři obrazovky</translation>
    </message>
    <message id="home_setting">
        <source>Settings</source>
        <translation>Nastavení</translation>
    </message>
    <message id="localFile_movies">
        <source>Videos</source>
        <translation>Videa</translation>
    </message>
    <message id="localFile_picture">
        <source>Photos</source>
        <translation>Fotky</translation>
    </message>
    <message id="localFile_title">
        <source>Local file</source>
        <translation>Místní soubory</translation>
    </message>
    <message id="login_agreement_tap_string">
        <source>Terms of Use</source>
        <translation>Podmínky použití</translation>
    </message>
    <message id="login_email">
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message id="login_enter_username">
        <source>Enter Username</source>
        <translation>Zadejte uživatelské jméno</translation>
    </message>
    <message id="login_password">
        <source>Password</source>
        <translation>Heslo</translation>
    </message>
    <message id="login_phone_country">
        <source>Country/region</source>
        <translation>Země/oblast</translation>
    </message>
    <message id="login_phone_number">
        <source>Phone number</source>
        <translation>Telefonní číslo</translation>
    </message>
    <message id="login_remember">
        <source>remember me</source>
        <translation>Zapamatovat si mě</translation>
    </message>
    <message id="login_sign_in">
        <source>Sign in</source>
        <translation>Přihlásit se</translation>
    </message>
    <message id="login_welcome_to_lunmark">
        <source>Welcome to Lunmark</source>
        <translation>Vítejte v Lunmark</translation>
    </message>
    <message id="me_about_privacy_policy">
        <source>Privacy Policy</source>
        <translation>Zásady ochrany osobních údajů</translation>
    </message>
    <message id="me_about_us_tips">
        <source>Copyright © Lunmark. All rights reserved.</source>
        <translation>Copyright © Lunmark. Všechna práva vyhrazena.</translation>
    </message>
    <message id="me_enter_password">
        <source>Enter Password</source>
        <translation>Zadejte heslo</translation>
    </message>
    <message id="me_select_all">
        <source>Select all</source>
        <translation>Vybrat vše</translation>
    </message>
    <message id="play_empty">
        <source>Select the camera that you want to view live</source>
        <translation>Vyberte kameru, kterou chcete sledovat živě</translation>
    </message>
    <message id="play_error_offline">
        <source>Camera is offline</source>
        <translation>Kamera je offline</translation>
    </message>
    <message id="play_establishing_channel">
        <source>establishing secure channel...</source>
        <translation>Navazování zabezpečeného kanálu...</translation>
    </message>
    <message id="play_msg_not_play">
        <source>Please play the video first.</source>
        <translation>Nejprve spusťte video.</translation>
    </message>
    <message id="play_network_interruption">
        <source>reconnect</source>
        <translation>Znovu připojit</translation>
    </message>
    <message id="play_preraring">
        <source>preparing to play video...</source>
        <translation>Příprava přehrávání videa...</translation>
    </message>
    <message id="play_title_delete">
        <source>Delete</source>
        <translation>Smazat</translation>
    </message>
    <message id="play_title_download">
        <source>Download</source>
        <translation>Stáhnout</translation>
    </message>
    <message id="quadScreen_add_camera">
        <source>Add camera</source>
        <translation>Přidat kameru</translation>
    </message>
    <message id="quadScreen_creatGroup">
        <source>Create a group</source>
        <translation>Vytvořit skupinu</translation>
    </message>
    <message id="quadScreen_creatGroupName">
        <source>Enter group name</source>
        <translation>Zadejte název skupiny</translation>
    </message>
    <message id="quadScreen_delete_group">
        <source>Are you sure to delete the group?</source>
        <translation>Opravdu chcete skupinu smazat?</translation>
    </message>
    <message id="quadScreen_exists">
        <source>Group naming cannot be the same</source>
        <translation>Skupina s tímto názvem již existuje</translation>
    </message>
    <message id="quadScreen_group">
        <source>1 Group</source>
        <translation>1 skupina</translation>
    </message>
    <message id="quadScreen_groups">
        <source>%n Groups</source>
        <translation>%n skupin/y</translation>
    </message>
    <message id="quadScreen_manageGroup">
        <source>Manage group</source>
        <translation>Spravovat skupinu</translation>
    </message>
    <message id="quadScreen_remove">
        <source>Are you sure to remove the camera from the current group?</source>
        <translation>Opravdu chcete kameru odebrat z aktuální skupiny?</translation>
    </message>
    <message id="quadScreen_tip_cameras">
        <source>Please select cameras</source>
        <translation>Vyberte kamery</translation>
    </message>
    <message id="quadScreen_tip_name">
        <source>Please enter group name</source>
        <translation>Zadejte prosím název skupiny</translation>
    </message>
    <message id="set_off">
        <source>Off</source>
        <translation>Vypnuto</translation>
    </message>
    <message id="set_upgrading">
        <source>Upgrading</source>
        <translation>Probíhá aktualizace</translation>
    </message>
    <message id="setting_change">
        <source>Change</source>
        <translation>Změnit</translation>
    </message>
    <message id="setting_download_location">
        <source>Download location：</source>
        <translation>Umístění stahování:</translation>
    </message>
    <message id="setting_photo">
        <source>Local photo</source>
        <translation>Místní fotky</translation>
    </message>
    <message id="setting_video">
        <source>Local video</source>
        <translation>Místní videa</translation>
    </message>
    <message id="signout_confirm_desc">
        <source>Click Confirm to sign out your account</source>
        <translation>Kliknutím na Potvrdit se odhlásíte ze svého účtu</translation>
    </message>
    <message id="signout_confirm_msg">
        <source>Confirm sign out?</source>
        <translation>Opravdu se odhlásit?</translation>
    </message>
</context>
</TS>
