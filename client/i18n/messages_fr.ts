<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name></name>
    <message id="alert_all_active">
        <source>All activities</source>
        <translation>Toutes les activités</translation>
    </message>
    <message id="alert_empty_tips">
        <source>No alert</source>
        <translation>Aucune alerte</translation>
    </message>
    <message id="alert_go_check">
        <source>Go to check</source>
        <translation>Voir</translation>
    </message>
    <message id="alert_humanoid">
        <source>Human motion</source>
        <translation>Mouvement humain</translation>
    </message>
    <message id="alert_motion_event">
        <source>Motion alert</source>
        <translation>Alerte de mouvement</translation>
    </message>
    <message id="alert_sound_alert">
        <source>Sound alert</source>
        <translation>Alerte sonore</translation>
    </message>
    <message id="alert_summary_count">
        <source>%n device(s) recorded alert clips</source>
        <translation>%n périphérique(s) enregistré(s) clips d'alerte</translation>
    </message>
    <message id="alert_tamper">
        <source>Anti-removal alert</source>
        <translation>Alerte anti-arrachement</translation>
    </message>
    <message id="alert_visitor_call">
        <source>Visitor call</source>
        <translation>Appel visiteur</translation>
    </message>
    <message id="cloud_ai_type_human">
        <source>Person</source>
        <translation>Personne</translation>
    </message>
    <message id="cloud_ai_type_package">
        <source>Package</source>
        <translation>Colis</translation>
    </message>
    <message id="cloud_ai_type_pet">
        <source>Pet</source>
        <translation>Animal</translation>
    </message>
    <message id="cloud_ai_type_vehicle">
        <source>Vehicle</source>
        <translation>Véhicule</translation>
    </message>
    <message id="common_cancel">
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message id="common_confirm">
        <source>Confirm</source>
        <translation>Confirmer</translation>
    </message>
    <message id="common_continue">
        <source>Continue</source>
        <translation>Continuer</translation>
    </message>
    <message id="common_deleted">
        <source>Deleted</source>
        <translation>Supprimé</translation>
    </message>
    <message id="common_done">
        <source>Done</source>
        <translation>Terminé</translation>
    </message>
    <message id="common_error">
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message id="common_ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="common_refresh">
        <source>Refresh</source>
        <translation>Actualiser</translation>
    </message>
    <message id="common_tips">
        <source>Tips</source>
        <translation>Remarque</translation>
    </message>
    <message id="common_today">
        <source>Today</source>
        <translation>Aujourd'hui</translation>
    </message>
    <message id="countDown_haveStopped">
        <source>Have stopped</source>
        <translation>Arrêté</translation>
    </message>
    <message id="countDown_msg">
        <source>Through the Internet, it allow to 
 view live video for up to 10 minutes
 each time.
 Click "Continue" to continue viewing.</source>
        <translation>Via Internet, vous pouvez regarder
la vidéo en direct jusqu'à 10 minutes
à chaque fois.
Cliquez sur « Continuer » pour poursuivre.</translation>
    </message>
    <message id="countDown_stopAfter">
        <source>Stop after %ns</source>
        <translation>Arrêter ensuite %ns</translation>
    </message>
    <message id="dialog_new_version_1">
        <source>New Version</source>
        <translation>Nouvelle version</translation>
    </message>
    <message id="home_alert">
        <source>Alert</source>
        <translation>Alertes</translation>
    </message>
    <message id="home_camera">
        <source>Camera</source>
        <translation>Caméra </translation>
    </message>
    <message id="home_connecting">
        <source>Connecting...</source>
        <translation>Connexion...</translation>
    </message>
    <message id="home_deleted_by_owner">
        <source>Camera is deleted by owner</source>
        <translation>La caméra a été supprimée par son propriétaire</translation>
    </message>
    <message id="home_device_num">
        <source>%n devices</source>
        <translation>%n appareils</translation>
    </message>
    <message id="home_devices">
        <source>Devices</source>
        <translation>Appareils</translation>
    </message>
    <message id="home_force_tips">
        <source>A new version has been detected, you can upgrade to experience it now.</source>
        <translation>Une nouvelle version est disponible. Mettez à jour dès maintenant pour en profiter.</translation>
    </message>
    <message id="home_no_device_info">
        <source>No device paired</source>
        <translation>Aucun appareil associé</translation>
    </message>
    <message id="home_offline">
        <source>Offline</source>
        <translation>Hors ligne</translation>
    </message>
    <message id="home_online">
        <source>Online</source>
        <translation>En ligne</translation>
    </message>
    <message id="home_pop_about">
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message id="home_pop_account">
        <source>Account</source>
        <translation>Compte</translation>
    </message>
    <message id="home_pop_signout">
        <source>Sign out</source>
        <translation>Déconnexion</translation>
    </message>
    <message id="home_quad">
        <source>Quad screen</source>
        <translation>Vue quadruple</translation>
    </message>
    <message id="home_setting">
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message id="localFile_movies">
        <source>Videos</source>
        <translation>Vidéos</translation>
    </message>
    <message id="localFile_picture">
        <source>Photos</source>
        <translation>Photos</translation>
    </message>
    <message id="localFile_title">
        <source>Local file</source>
        <translation>Fichiers locaux</translation>
    </message>
    <message id="login_agreement_tap_string">
        <source>Terms of Use</source>
        <translation>Conditions d'utilisation</translation>
    </message>
    <message id="login_email">
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message id="login_enter_username">
        <source>Enter Username</source>
        <translation>Saisissez le nom d'utilisateur</translation>
    </message>
    <message id="login_password">
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message id="login_phone_country">
        <source>Country/region</source>
        <translation>Pays/région</translation>
    </message>
    <message id="login_phone_number">
        <source>Phone number</source>
        <translation>Numéro de téléphone</translation>
    </message>
    <message id="login_remember">
        <source>remember me</source>
        <translation>Se souvenir de moi</translation>
    </message>
    <message id="login_sign_in">
        <source>Sign in</source>
        <translation>Identifiez-vous</translation>
    </message>
    <message id="login_welcome_to_lunmark">
        <source>Welcome to Lunmark</source>
        <translation>Bienvenue chez Lunmark</translation>
    </message>
    <message id="me_about_privacy_policy">
        <source>Privacy Policy</source>
        <translation>Politique de confidentialité</translation>
    </message>
    <message id="me_about_us_tips">
        <source>Copyright © Lunmark. All rights reserved.</source>
        <translation>Copyright © Lunmark. Tous droits réservés.</translation>
    </message>
    <message id="me_enter_password">
        <source>Enter Password</source>
        <translation>Saisissez le mot de passe</translation>
    </message>
    <message id="me_select_all">
        <source>Select all</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message id="play_empty">
        <source>Select the camera that you want to view live</source>
        <translation>Sélectionnez la caméra à regarder en direct</translation>
    </message>
    <message id="play_error_offline">
        <source>Camera is offline</source>
        <translation>La caméra est hors ligne</translation>
    </message>
    <message id="play_establishing_channel">
        <source>establishing secure channel...</source>
        <translation>Établissement du canal sécurisé...</translation>
    </message>
    <message id="play_msg_not_play">
        <source>Please play the video first.</source>
        <translation>Veuillez d'abord lancer la vidéo.</translation>
    </message>
    <message id="play_network_interruption">
        <source>reconnect</source>
        <translation>Reconnecter</translation>
    </message>
    <message id="play_preraring">
        <source>preparing to play video...</source>
        <translation>Préparation de la vidéo...</translation>
    </message>
    <message id="play_title_delete">
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message id="play_title_download">
        <source>Download</source>
        <translation>Télécharger</translation>
    </message>
    <message id="quadScreen_add_camera">
        <source>Add camera</source>
        <translation>Ajouter une caméra</translation>
    </message>
    <message id="quadScreen_creatGroup">
        <source>Create a group</source>
        <translation>Créer un groupe</translation>
    </message>
    <message id="quadScreen_creatGroupName">
        <source>Enter group name</source>
        <translation>Saisissez le nom du groupe</translation>
    </message>
    <message id="quadScreen_delete_group">
        <source>Are you sure to delete the group?</source>
        <translation>Voulez-vous vraiment supprimer ce groupe ?</translation>
    </message>
    <message id="quadScreen_exists">
        <source>Group naming cannot be the same</source>
        <translation>Ce nom de groupe existe déjà</translation>
    </message>
    <message id="quadScreen_group">
        <source>1 Group</source>
        <translation>1 groupe</translation>
    </message>
    <message id="quadScreen_groups">
        <source>%n Groups</source>
        <translation>%n groupes</translation>
    </message>
    <message id="quadScreen_manageGroup">
        <source>Manage group</source>
        <translation>Gérer le groupe</translation>
    </message>
    <message id="quadScreen_remove">
        <source>Are you sure to remove the camera from the current group?</source>
        <translation>Voulez-vous vraiment retirer la caméra du groupe actuel ?</translation>
    </message>
    <message id="quadScreen_tip_cameras">
        <source>Please select cameras</source>
        <translation>Veuillez sélectionner des caméras</translation>
    </message>
    <message id="quadScreen_tip_name">
        <source>Please enter group name</source>
        <translation>Veuillez saisir un nom de groupe</translation>
    </message>
    <message id="set_off">
        <source>Off</source>
        <translation>Désactivé</translation>
    </message>
    <message id="set_upgrading">
        <source>Upgrading</source>
        <translation>Mise à jour</translation>
    </message>
    <message id="setting_change">
        <source>Change</source>
        <translation>Modifier</translation>
    </message>
    <message id="setting_download_location">
        <source>Download location：</source>
        <translation>Emplacement de téléchargement :</translation>
    </message>
    <message id="setting_photo">
        <source>Local photo</source>
        <translation>Photos locales</translation>
    </message>
    <message id="setting_video">
        <source>Local video</source>
        <translation>Vidéos locales</translation>
    </message>
    <message id="signout_confirm_desc">
        <source>Click Confirm to sign out your account</source>
        <translation>Cliquez sur Confirmer pour vous déconnecter de votre compte</translation>
    </message>
    <message id="signout_confirm_msg">
        <source>Confirm sign out?</source>
        <translation>Confirmer la déconnexion ?</translation>
    </message>
</context>
</TS>
