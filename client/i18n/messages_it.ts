<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name></name>
    <message id="alert_all_active">
        <source>All activities</source>
        <translation>Tutte le attività</translation>
    </message>
    <message id="alert_empty_tips">
        <source>No alert</source>
        <translation>Nessun allarme</translation>
    </message>
    <message id="alert_go_check">
        <source>Go to check</source>
        <translation>Controlla</translation>
    </message>
    <message id="alert_humanoid">
        <source>Human motion</source>
        <translation>Movimento umano</translation>
    </message>
    <message id="alert_motion_event">
        <source>Motion alert</source>
        <translation>Allarme movimento</translation>
    </message>
    <message id="alert_sound_alert">
        <source>Sound alert</source>
        <translation>Allarme sonoro</translation>
    </message>
    <message id="alert_summary_count">
        <source>%n device(s) recorded alert clips</source>
        <translation>Filmati di allarme registrati di %n dispositivo(i)</translation>
    </message>
    <message id="alert_tamper">
        <source>Anti-removal alert</source>
        <translation>Allarme antimanomissione</translation>
    </message>
    <message id="alert_visitor_call">
        <source>Visitor call</source>
        <translation>Chiamata visitatore</translation>
    </message>
    <message id="cloud_ai_type_human">
        <source>Person</source>
        <translation>Persona</translation>
    </message>
    <message id="cloud_ai_type_package">
        <source>Package</source>
        <translation>Pacco</translation>
    </message>
    <message id="cloud_ai_type_pet">
        <source>Pet</source>
        <translation>Animale</translation>
    </message>
    <message id="cloud_ai_type_vehicle">
        <source>Vehicle</source>
        <translation>Veicolo</translation>
    </message>
    <message id="common_cancel">
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message id="common_confirm">
        <source>Confirm</source>
        <translation>Conferma</translation>
    </message>
    <message id="common_continue">
        <source>Continue</source>
        <translation>Continua</translation>
    </message>
    <message id="common_deleted">
        <source>Deleted</source>
        <translation>Eliminato</translation>
    </message>
    <message id="common_done">
        <source>Done</source>
        <translation>Fine</translation>
    </message>
    <message id="common_error">
        <source>Error</source>
        <translation>Errore</translation>
    </message>
    <message id="common_ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="common_refresh">
        <source>Refresh</source>
        <translation>Aggiorna</translation>
    </message>
    <message id="common_tips">
        <source>Tips</source>
        <translation>Avviso</translation>
    </message>
    <message id="common_today">
        <source>Today</source>
        <translation>Oggi</translation>
    </message>
    <message id="countDown_haveStopped">
        <source>Have stopped</source>
        <translation>Interrotto</translation>
    </message>
    <message id="countDown_msg">
        <source>Through the Internet, it allow to 
 view live video for up to 10 minutes
 each time.
 Click "Continue" to continue viewing.</source>
        <translation>Tramite Internet puoi guardare
il video in diretta fino a 10 minuti
ogni volta.
Fai clic su "Continua" per continuare a guardare.</translation>
    </message>
    <message id="countDown_stopAfter">
        <source>Stop after %ns</source>
        <translation>Termina dopo %ns</translation>
    </message>
    <message id="dialog_new_version_1">
        <source>New Version</source>
        <translation>Nuova versione</translation>
    </message>
    <message id="home_alert">
        <source>Alert</source>
        <translation>Allarmi</translation>
    </message>
    <message id="home_camera">
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message id="home_connecting">
        <source>Connecting...</source>
        <translation>Connessione...</translation>
    </message>
    <message id="home_deleted_by_owner">
        <source>Camera is deleted by owner</source>
        <translation>La telecamera è stata eliminata dal proprietario</translation>
    </message>
    <message id="home_device_num">
        <source>%n devices</source>
        <translation>%n dispositivi</translation>
    </message>
    <message id="home_devices">
        <source>Devices</source>
        <translation>Dispositivi</translation>
    </message>
    <message id="home_force_tips">
        <source>A new version has been detected, you can upgrade to experience it now.</source>
        <translation>È disponibile una nuova versione. Aggiorna ora per provarla.</translation>
    </message>
    <message id="home_no_device_info">
        <source>No device paired</source>
        <translation>Nessun dispositivo associato</translation>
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
        <translation>Informazioni</translation>
    </message>
    <message id="home_pop_account">
        <source>Account</source>
        <translation>Account</translation>
    </message>
    <message id="home_pop_signout">
        <source>Sign out</source>
        <translation>Esci</translation>
    </message>
    <message id="home_quad">
        <source>Quad screen</source>
        <translation>Vista quadrupla</translation>
    </message>
    <message id="home_setting">
        <source>Settings</source>
        <translation>Impostazioni</translation>
    </message>
    <message id="localFile_movies">
        <source>Videos</source>
        <translation>Video</translation>
    </message>
    <message id="localFile_picture">
        <source>Photos</source>
        <translation>Foto</translation>
    </message>
    <message id="localFile_title">
        <source>Local file</source>
        <translation>File locali</translation>
    </message>
    <message id="login_agreement_tap_string">
        <source>Terms of Use</source>
        <translation>Termini di utilizzo</translation>
    </message>
    <message id="login_email">
        <source>Email</source>
        <translation>Email</translation>
    </message>
    <message id="login_enter_username">
        <source>Enter Username</source>
        <translation>Inserisci il nome utente</translation>
    </message>
    <message id="login_password">
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message id="login_phone_country">
        <source>Country/region</source>
        <translation>Paese/area geografica</translation>
    </message>
    <message id="login_phone_number">
        <source>Phone number</source>
        <translation>Numero di telefono</translation>
    </message>
    <message id="login_remember">
        <source>remember me</source>
        <translation>Ricordami</translation>
    </message>
    <message id="login_sign_in">
        <source>Sign in</source>
        <translation>Accedi </translation>
    </message>
    <message id="login_welcome_to_lunmark">
        <source>Welcome to Lunmark</source>
        <translation>Benvenuto a Lunmark</translation>
    </message>
    <message id="me_about_privacy_policy">
        <source>Privacy Policy</source>
        <translation>Informativa sulla privacy</translation>
    </message>
    <message id="me_about_us_tips">
        <source>Copyright © Lunmark. All rights reserved.</source>
        <translation>Copyright © Lunmark. Tutti i diritti riservati.</translation>
    </message>
    <message id="me_enter_password">
        <source>Enter Password</source>
        <translation>Inserisci la password</translation>
    </message>
    <message id="me_select_all">
        <source>Select all</source>
        <translation>Seleziona tutto</translation>
    </message>
    <message id="play_empty">
        <source>Select the camera that you want to view live</source>
        <translation>Seleziona la telecamera da guardare in diretta</translation>
    </message>
    <message id="play_error_offline">
        <source>Camera is offline</source>
        <translation>La telecamera è offline</translation>
    </message>
    <message id="play_establishing_channel">
        <source>establishing secure channel...</source>
        <translation>Creazione del canale sicuro...</translation>
    </message>
    <message id="play_msg_not_play">
        <source>Please play the video first.</source>
        <translation>Avvia prima il video.</translation>
    </message>
    <message id="play_network_interruption">
        <source>reconnect</source>
        <translation>Riconnetti</translation>
    </message>
    <message id="play_preraring">
        <source>preparing to play video...</source>
        <translation>Preparazione del video...</translation>
    </message>
    <message id="play_title_delete">
        <source>Delete</source>
        <translation>Elimina</translation>
    </message>
    <message id="play_title_download">
        <source>Download</source>
        <translation>Scarica</translation>
    </message>
    <message id="quadScreen_add_camera">
        <source>Add camera</source>
        <translation>Aggiungi telecamera</translation>
    </message>
    <message id="quadScreen_creatGroup">
        <source>Create a group</source>
        <translation>Crea un gruppo</translation>
    </message>
    <message id="quadScreen_creatGroupName">
        <source>Enter group name</source>
        <translation>Inserisci il nome del gruppo</translation>
    </message>
    <message id="quadScreen_delete_group">
        <source>Are you sure to delete the group?</source>
        <translation>Vuoi eliminare il gruppo?</translation>
    </message>
    <message id="quadScreen_exists">
        <source>Group naming cannot be the same</source>
        <translation>Esiste già un gruppo con questo nome</translation>
    </message>
    <message id="quadScreen_group">
        <source>1 Group</source>
        <translation>1 gruppo</translation>
    </message>
    <message id="quadScreen_groups">
        <source>%n Groups</source>
        <translation>%n Gruppi</translation>
    </message>
    <message id="quadScreen_manageGroup">
        <source>Manage group</source>
        <translation>Gestisci gruppo</translation>
    </message>
    <message id="quadScreen_remove">
        <source>Are you sure to remove the camera from the current group?</source>
        <translation>Vuoi rimuovere la telecamera dal gruppo corrente?</translation>
    </message>
    <message id="quadScreen_tip_cameras">
        <source>Please select cameras</source>
        <translation>Seleziona le telecamere</translation>
    </message>
    <message id="quadScreen_tip_name">
        <source>Please enter group name</source>
        <translation>Inserisci un nome per il gruppo</translation>
    </message>
    <message id="set_off">
        <source>Off</source>
        <translation>Disattivato</translation>
    </message>
    <message id="set_upgrading">
        <source>Upgrading</source>
        <translation>Aggiornamento in corso</translation>
    </message>
    <message id="setting_change">
        <source>Change</source>
        <translation>Cambia</translation>
    </message>
    <message id="setting_download_location">
        <source>Download location：</source>
        <translation>Percorso di download:</translation>
    </message>
    <message id="setting_photo">
        <source>Local photo</source>
        <translation>Foto locali</translation>
    </message>
    <message id="setting_video">
        <source>Local video</source>
        <translation>Video locali</translation>
    </message>
    <message id="signout_confirm_desc">
        <source>Click Confirm to sign out your account</source>
        <translation>Fai clic su Conferma per uscire dal tuo account</translation>
    </message>
    <message id="signout_confirm_msg">
        <source>Confirm sign out?</source>
        <translation>Vuoi uscire?</translation>
    </message>
</context>
</TS>
