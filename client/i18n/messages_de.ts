<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name></name>
    <message id="alert_all_active">
        <source>All activities</source>
        <translation>Alle Aktivitäten</translation>
    </message>
    <message id="alert_empty_tips">
        <source>No alert</source>
        <translation>Keine Alarme</translation>
    </message>
    <message id="alert_go_check">
        <source>Go to check</source>
        <translation>Ansehen</translation>
    </message>
    <message id="alert_humanoid">
        <source>Human motion</source>
        <translation>Personenbewegung</translation>
    </message>
    <message id="alert_motion_event">
        <source>Motion alert</source>
        <translation>Bewegungsalarm</translation>
    </message>
    <message id="alert_sound_alert">
        <source>Sound alert</source>
        <translation>Geräuschalarm</translation>
    </message>
    <message id="alert_summary_count">
        <source>%n device(s) recorded alert clips</source>
        <translation>%n Geräte haben Warnvideos aufgezeichnet</translation>
    </message>
    <message id="alert_tamper">
        <source>Anti-removal alert</source>
        <translation>Sabotagealarm</translation>
    </message>
    <message id="alert_visitor_call">
        <source>Visitor call</source>
        <translation>Besucherruf</translation>
    </message>
    <message id="cloud_ai_type_human">
        <source>Person</source>
        <translation>Person</translation>
    </message>
    <message id="cloud_ai_type_package">
        <source>Package</source>
        <translation>Paket</translation>
    </message>
    <message id="cloud_ai_type_pet">
        <source>Pet</source>
        <translation>Haustier</translation>
    </message>
    <message id="cloud_ai_type_vehicle">
        <source>Vehicle</source>
        <translation>Fahrzeug</translation>
    </message>
    <message id="common_cancel">
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message id="common_confirm">
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message id="common_continue">
        <source>Continue</source>
        <translation>Fortsetzen</translation>
    </message>
    <message id="common_deleted">
        <source>Deleted</source>
        <translation>Gelöscht</translation>
    </message>
    <message id="common_done">
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message id="common_error">
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message id="common_ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="common_refresh">
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message id="common_tips">
        <source>Tips</source>
        <translation>Hinweis</translation>
    </message>
    <message id="common_today">
        <source>Today</source>
        <translation>Heute</translation>
    </message>
    <message id="countDown_haveStopped">
        <source>Have stopped</source>
        <translation>Gestoppt</translation>
    </message>
    <message id="countDown_msg">
        <source>Through the Internet, it allow to 
 view live video for up to 10 minutes
 each time.
 Click "Continue" to continue viewing.</source>
        <translation>Über das Internet können Sie Live-Video
jeweils bis zu 10 Minuten ansehen.
Klicken Sie auf „Fortsetzen“,
um weiterzusehen.</translation>
    </message>
    <message id="countDown_stopAfter">
        <source>Stop after %ns</source>
        <translation>Stoppen nach %ns</translation>
    </message>
    <message id="dialog_new_version_1">
        <source>New Version</source>
        <translation>Neue Version</translation>
    </message>
    <message id="home_alert">
        <source>Alert</source>
        <translation>Alarme</translation>
    </message>
    <message id="home_camera">
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message id="home_connecting">
        <source>Connecting...</source>
        <translation>Verbinden...</translation>
    </message>
    <message id="home_deleted_by_owner">
        <source>Camera is deleted by owner</source>
        <translation>Kamera wurde vom Besitzer gelöscht</translation>
    </message>
    <message id="home_device_num">
        <source>%n devices</source>
        <translation>%n Geräte</translation>
    </message>
    <message id="home_devices">
        <source>Devices</source>
        <translation>Geräte</translation>
    </message>
    <message id="home_force_tips">
        <source>A new version has been detected, you can upgrade to experience it now.</source>
        <translation>Eine neue Version ist verfügbar. Aktualisieren Sie jetzt, um sie zu nutzen.</translation>
    </message>
    <message id="home_no_device_info">
        <source>No device paired</source>
        <translation>Kein Gerät gekoppelt</translation>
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
        <translation>Über</translation>
    </message>
    <message id="home_pop_account">
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message id="home_pop_signout">
        <source>Sign out</source>
        <translation>Ausloggen</translation>
    </message>
    <message id="home_quad">
        <source>Quad screen</source>
        <translation>Vierfachansicht</translation>
    </message>
    <message id="home_setting">
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message id="localFile_movies">
        <source>Videos</source>
        <translation>Videos</translation>
    </message>
    <message id="localFile_picture">
        <source>Photos</source>
        <translation>Fotos</translation>
    </message>
    <message id="localFile_title">
        <source>Local file</source>
        <translation>Lokale Dateien</translation>
    </message>
    <message id="login_agreement_tap_string">
        <source>Terms of Use</source>
        <translation>Nutzungsbedingungen</translation>
    </message>
    <message id="login_email">
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message id="login_enter_username">
        <source>Enter Username</source>
        <translation>Benutzernamen eingeben</translation>
    </message>
    <message id="login_password">
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message id="login_phone_country">
        <source>Country/region</source>
        <translation>Land/Region</translation>
    </message>
    <message id="login_phone_number">
        <source>Phone number</source>
        <translation>Telefonnummer</translation>
    </message>
    <message id="login_remember">
        <source>remember me</source>
        <translation>Angemeldet bleiben</translation>
    </message>
    <message id="login_sign_in">
        <source>Sign in</source>
        <translation>Einloggen</translation>
    </message>
    <message id="login_welcome_to_lunmark">
        <source>Welcome to Lunmark</source>
        <translation>Hallo zum Lunmark</translation>
    </message>
    <message id="me_about_privacy_policy">
        <source>Privacy Policy</source>
        <translation>Datenschutzerklärung</translation>
    </message>
    <message id="me_about_us_tips">
        <source>Copyright © Lunmark. All rights reserved.</source>
        <translation>Copyright © Lunmark. Alle Rechte vorbehalten.</translation>
    </message>
    <message id="me_enter_password">
        <source>Enter Password</source>
        <translation>Passwort eingeben</translation>
    </message>
    <message id="me_select_all">
        <source>Select all</source>
        <translation>Alle auswählen</translation>
    </message>
    <message id="play_empty">
        <source>Select the camera that you want to view live</source>
        <translation>Wählen Sie die Kamera, die Sie live ansehen möchten</translation>
    </message>
    <message id="play_error_offline">
        <source>Camera is offline</source>
        <translation>Kamera ist offline</translation>
    </message>
    <message id="play_establishing_channel">
        <source>establishing secure channel...</source>
        <translation>Sichere Verbindung wird aufgebaut...</translation>
    </message>
    <message id="play_msg_not_play">
        <source>Please play the video first.</source>
        <translation>Bitte starten Sie zuerst das Video.</translation>
    </message>
    <message id="play_network_interruption">
        <source>reconnect</source>
        <translation>Neu verbinden</translation>
    </message>
    <message id="play_preraring">
        <source>preparing to play video...</source>
        <translation>Video wird vorbereitet...</translation>
    </message>
    <message id="play_title_delete">
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message id="play_title_download">
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message id="quadScreen_add_camera">
        <source>Add camera</source>
        <translation>Kamera hinzufügen</translation>
    </message>
    <message id="quadScreen_creatGroup">
        <source>Create a group</source>
        <translation>Gruppe erstellen</translation>
    </message>
    <message id="quadScreen_creatGroupName">
        <source>Enter group name</source>
        <translation>Gruppennamen eingeben</translation>
    </message>
    <message id="quadScreen_delete_group">
        <source>Are you sure to delete the group?</source>
        <translation>Möchten Sie die Gruppe wirklich löschen?</translation>
    </message>
    <message id="quadScreen_exists">
        <source>Group naming cannot be the same</source>
        <translation>Dieser Gruppenname ist bereits vergeben</translation>
    </message>
    <message id="quadScreen_group">
        <source>1 Group</source>
        <translation>1 Gruppe</translation>
    </message>
    <message id="quadScreen_groups">
        <source>%n Groups</source>
        <translation>%n Gruppen</translation>
    </message>
    <message id="quadScreen_manageGroup">
        <source>Manage group</source>
        <translation>Gruppe verwalten</translation>
    </message>
    <message id="quadScreen_remove">
        <source>Are you sure to remove the camera from the current group?</source>
        <translation>Möchten Sie die Kamera wirklich aus der aktuellen Gruppe entfernen?</translation>
    </message>
    <message id="quadScreen_tip_cameras">
        <source>Please select cameras</source>
        <translation>Bitte wählen Sie Kameras aus</translation>
    </message>
    <message id="quadScreen_tip_name">
        <source>Please enter group name</source>
        <translation>Bitte geben Sie einen Gruppennamen ein</translation>
    </message>
    <message id="set_off">
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message id="set_upgrading">
        <source>Upgrading</source>
        <translation>Wird aktualisiert</translation>
    </message>
    <message id="setting_change">
        <source>Change</source>
        <translation>Ändern</translation>
    </message>
    <message id="setting_download_location">
        <source>Download location：</source>
        <translation>Speicherort für Downloads:</translation>
    </message>
    <message id="setting_photo">
        <source>Local photo</source>
        <translation>Lokale Fotos</translation>
    </message>
    <message id="setting_video">
        <source>Local video</source>
        <translation>Lokale Videos</translation>
    </message>
    <message id="signout_confirm_desc">
        <source>Click Confirm to sign out your account</source>
        <translation>Klicken Sie auf „Bestätigen“, um sich aus Ihrem Konto auszuloggen</translation>
    </message>
    <message id="signout_confirm_msg">
        <source>Confirm sign out?</source>
        <translation>Wirklich ausloggen?</translation>
    </message>
</context>
</TS>
