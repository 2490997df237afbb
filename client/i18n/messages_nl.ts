<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl">
<context>
    <name></name>
    <message id="alert_all_active">
        <source>All activities</source>
        <translation>Alle activiteiten</translation>
    </message>
    <message id="alert_empty_tips">
        <source>No alert</source>
        <translation>Geen meldingen</translation>
    </message>
    <message id="alert_go_check">
        <source>Go to check</source>
        <translation>Bekijken</translation>
    </message>
    <message id="alert_humanoid">
        <source>Human motion</source>
        <translation>Menselijke beweging</translation>
    </message>
    <message id="alert_motion_event">
        <source>Motion alert</source>
        <translation>Bewegingsmelding</translation>
    </message>
    <message id="alert_sound_alert">
        <source>Sound alert</source>
        <translation>Geluidsmelding</translation>
    </message>
    <message id="alert_summary_count">
        <source>%n device(s) recorded alert clips</source>
        <translation>%n apparaten hebben waarschuwingsvideo's opgenomen</translation>
    </message>
    <message id="alert_tamper">
        <source>Anti-removal alert</source>
        <translation>Sabotagemelding</translation>
    </message>
    <message id="alert_visitor_call">
        <source>Visitor call</source>
        <translation>Bezoekersoproep</translation>
    </message>
    <message id="cloud_ai_type_human">
        <source>Person</source>
        <translation>Persoon</translation>
    </message>
    <message id="cloud_ai_type_package">
        <source>Package</source>
        <translation>Pakket</translation>
    </message>
    <message id="cloud_ai_type_pet">
        <source>Pet</source>
        <translation>Huisdier</translation>
    </message>
    <message id="cloud_ai_type_vehicle">
        <source>Vehicle</source>
        <translation>Voertuig</translation>
    </message>
    <message id="common_cancel">
        <source>Cancel</source>
        <translation>Annuleren</translation>
    </message>
    <message id="common_confirm">
        <source>Confirm</source>
        <translation>Bevestigen</translation>
    </message>
    <message id="common_continue">
        <source>Continue</source>
        <translation>Doorgaan</translation>
    </message>
    <message id="common_deleted">
        <source>Deleted</source>
        <translation>Verwijderd</translation>
    </message>
    <message id="common_done">
        <source>Done</source>
        <translation>Gereed</translation>
    </message>
    <message id="common_error">
        <source>Error</source>
        <translation>Fout</translation>
    </message>
    <message id="common_ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="common_refresh">
        <source>Refresh</source>
        <translation>Vernieuwen</translation>
    </message>
    <message id="common_tips">
        <source>Tips</source>
        <translation>Tip</translation>
    </message>
    <message id="common_today">
        <source>Today</source>
        <translation>Vandaag</translation>
    </message>
    <message id="countDown_haveStopped">
        <source>Have stopped</source>
        <translation>Gestopt</translation>
    </message>
    <message id="countDown_msg">
        <source>Through the Internet, it allow to 
 view live video for up to 10 minutes
 each time.
 Click "Continue" to continue viewing.</source>
        <translation>Via internet kun je telkens
maximaal 10 minuten live video bekijken.
Klik op 'Doorgaan'
om verder te kijken.</translation>
    </message>
    <message id="countDown_stopAfter">
        <source>Stop after %ns</source>
        <translation>Stop na %ns</translation>
    </message>
    <message id="dialog_new_version_1">
        <source>New Version</source>
        <translation>Nieuwe versie</translation>
    </message>
    <message id="home_alert">
        <source>Alert</source>
        <translation>Meldingen</translation>
    </message>
    <message id="home_camera">
        <source>Camera</source>
        <translation>Beveiligingscamera</translation>
    </message>
    <message id="home_connecting">
        <source>Connecting...</source>
        <translation>Verbinden...</translation>
    </message>
    <message id="home_deleted_by_owner">
        <source>Camera is deleted by owner</source>
        <translation>Camera is verwijderd door de eigenaar</translation>
    </message>
    <message id="home_device_num">
        <source>%n devices</source>
        <translation>%n apparaten</translation>
    </message>
    <message id="home_devices">
        <source>Devices</source>
        <translation>Apparaten</translation>
    </message>
    <message id="home_force_tips">
        <source>A new version has been detected, you can upgrade to experience it now.</source>
        <translation>Er is een nieuwe versie beschikbaar. Werk nu bij om die te proberen.</translation>
    </message>
    <message id="home_no_device_info">
        <source>No device paired</source>
        <translation>Geen apparaat gekoppeld</translation>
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
        <translation>Over</translation>
    </message>
    <message id="home_pop_account">
        <source>Account</source>
        <translation>Account</translation>
    </message>
    <message id="home_pop_signout">
        <source>Sign out</source>
        <translation>Uitloggen</translation>
    </message>
    <message id="home_quad">
        <source>Quad screen</source>
        <translation>Viervoudig scherm</translation>
    </message>
    <message id="home_setting">
        <source>Settings</source>
        <translation>Instellingen</translation>
    </message>
    <message id="localFile_movies">
        <source>Videos</source>
        <translation>Video's</translation>
    </message>
    <message id="localFile_picture">
        <source>Photos</source>
        <translation>Foto's</translation>
    </message>
    <message id="localFile_title">
        <source>Local file</source>
        <translation>Lokale bestanden</translation>
    </message>
    <message id="login_agreement_tap_string">
        <source>Terms of Use</source>
        <translation>Gebruiksvoorwaarden</translation>
    </message>
    <message id="login_email">
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message id="login_enter_username">
        <source>Enter Username</source>
        <translation>Voer gebruikersnaam in</translation>
    </message>
    <message id="login_password">
        <source>Password</source>
        <translation>Wachtwoord</translation>
    </message>
    <message id="login_phone_country">
        <source>Country/region</source>
        <translation>Land/regio</translation>
    </message>
    <message id="login_phone_number">
        <source>Phone number</source>
        <translation>Telefoonnummer</translation>
    </message>
    <message id="login_remember">
        <source>remember me</source>
        <translation>Onthoud mij</translation>
    </message>
    <message id="login_sign_in">
        <source>Sign in</source>
        <translation>Inloggen</translation>
    </message>
    <message id="login_welcome_to_lunmark">
        <source>Welcome to Lunmark</source>
        <translation>Welkom bij Lunmark</translation>
    </message>
    <message id="me_about_privacy_policy">
        <source>Privacy Policy</source>
        <translation>Privacybeleid</translation>
    </message>
    <message id="me_about_us_tips">
        <source>Copyright © Lunmark. All rights reserved.</source>
        <translation>Copyright © Lunmark. Alle rechten voorbehouden.</translation>
    </message>
    <message id="me_enter_password">
        <source>Enter Password</source>
        <translation>Voer wachtwoord in</translation>
    </message>
    <message id="me_select_all">
        <source>Select all</source>
        <translation>Alles selecteren</translation>
    </message>
    <message id="play_empty">
        <source>Select the camera that you want to view live</source>
        <translation>Selecteer de camera die je live wilt bekijken</translation>
    </message>
    <message id="play_error_offline">
        <source>Camera is offline</source>
        <translation>Camera is offline</translation>
    </message>
    <message id="play_establishing_channel">
        <source>establishing secure channel...</source>
        <translation>Beveiligd kanaal opzetten...</translation>
    </message>
    <message id="play_msg_not_play">
        <source>Please play the video first.</source>
        <translation>Speel eerst de video af.</translation>
    </message>
    <message id="play_network_interruption">
        <source>reconnect</source>
        <translation>Opnieuw verbinden</translation>
    </message>
    <message id="play_preraring">
        <source>preparing to play video...</source>
        <translation>Video voorbereiden...</translation>
    </message>
    <message id="play_title_delete">
        <source>Delete</source>
        <translation>Verwijderen</translation>
    </message>
    <message id="play_title_download">
        <source>Download</source>
        <translation>Downloaden</translation>
    </message>
    <message id="quadScreen_add_camera">
        <source>Add camera</source>
        <translation>Camera toevoegen</translation>
    </message>
    <message id="quadScreen_creatGroup">
        <source>Create a group</source>
        <translation>Groep maken</translation>
    </message>
    <message id="quadScreen_creatGroupName">
        <source>Enter group name</source>
        <translation>Voer groepsnaam in</translation>
    </message>
    <message id="quadScreen_delete_group">
        <source>Are you sure to delete the group?</source>
        <translation>Weet je zeker dat je de groep wilt verwijderen?</translation>
    </message>
    <message id="quadScreen_exists">
        <source>Group naming cannot be the same</source>
        <translation>Deze groepsnaam bestaat al</translation>
    </message>
    <message id="quadScreen_group">
        <source>1 Group</source>
        <translation>1 groep</translation>
    </message>
    <message id="quadScreen_groups">
        <source>%n Groups</source>
        <translation>%n Groepen</translation>
    </message>
    <message id="quadScreen_manageGroup">
        <source>Manage group</source>
        <translation>Groep beheren</translation>
    </message>
    <message id="quadScreen_remove">
        <source>Are you sure to remove the camera from the current group?</source>
        <translation>Weet je zeker dat je de camera uit de huidige groep wilt verwijderen?</translation>
    </message>
    <message id="quadScreen_tip_cameras">
        <source>Please select cameras</source>
        <translation>Selecteer camera's</translation>
    </message>
    <message id="quadScreen_tip_name">
        <source>Please enter group name</source>
        <translation>Voer een groepsnaam in</translation>
    </message>
    <message id="set_off">
        <source>Off</source>
        <translation>Uit</translation>
    </message>
    <message id="set_upgrading">
        <source>Upgrading</source>
        <translation>Bijwerken</translation>
    </message>
    <message id="setting_change">
        <source>Change</source>
        <translation>Wijzigen</translation>
    </message>
    <message id="setting_download_location">
        <source>Download location：</source>
        <translation>Downloadlocatie:</translation>
    </message>
    <message id="setting_photo">
        <source>Local photo</source>
        <translation>Lokale foto's</translation>
    </message>
    <message id="setting_video">
        <source>Local video</source>
        <translation>Lokale video's</translation>
    </message>
    <message id="signout_confirm_desc">
        <source>Click Confirm to sign out your account</source>
        <translation>Klik op Bevestigen om uit te loggen bij je account</translation>
    </message>
    <message id="signout_confirm_msg">
        <source>Confirm sign out?</source>
        <translation>Uitloggen bevestigen?</translation>
    </message>
</context>
</TS>
