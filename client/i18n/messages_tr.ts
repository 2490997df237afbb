<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr">
<context>
    <name></name>
    <message id="alert_all_active">
        <source>All activities</source>
        <translation>Tüm etkinlikler</translation>
    </message>
    <message id="alert_empty_tips">
        <source>No alert</source>
        <translation>Uyarı yok</translation>
    </message>
    <message id="alert_go_check">
        <source>Go to check</source>
        <translation>Kontrol et</translation>
    </message>
    <message id="alert_humanoid">
        <source>Human motion</source>
        <translation>İnsan hareketi</translation>
    </message>
    <message id="alert_motion_event">
        <source>Motion alert</source>
        <translation>Hareket uyarısı</translation>
    </message>
    <message id="alert_sound_alert">
        <source>Sound alert</source>
        <translation>Ses uyarısı</translation>
    </message>
    <message id="alert_summary_count">
        <source>%n device(s) recorded alert clips</source>
        <translation>%n cihaz(lar) uyarı klibi kaydetti</translation>
    </message>
    <message id="alert_tamper">
        <source>Anti-removal alert</source>
        <translation>Sökülme uyarısı</translation>
    </message>
    <message id="alert_visitor_call">
        <source>Visitor call</source>
        <translation>Ziyaretçi çağrısı</translation>
    </message>
    <message id="cloud_ai_type_human">
        <source>Person</source>
        <translation>Kişi</translation>
    </message>
    <message id="cloud_ai_type_package">
        <source>Package</source>
        <translation>Paket</translation>
    </message>
    <message id="cloud_ai_type_pet">
        <source>Pet</source>
        <translation>Evcil hayvan</translation>
    </message>
    <message id="cloud_ai_type_vehicle">
        <source>Vehicle</source>
        <translation>Araç</translation>
    </message>
    <message id="common_cancel">
        <source>Cancel</source>
        <translation>İptal</translation>
    </message>
    <message id="common_confirm">
        <source>Confirm</source>
        <translation>Onayla</translation>
    </message>
    <message id="common_continue">
        <source>Continue</source>
        <translation>Devam</translation>
    </message>
    <message id="common_deleted">
        <source>Deleted</source>
        <translation>Silindi</translation>
    </message>
    <message id="common_done">
        <source>Done</source>
        <translation>Bitti</translation>
    </message>
    <message id="common_error">
        <source>Error</source>
        <translation>Hata</translation>
    </message>
    <message id="common_ok">
        <source>OK</source>
        <translation>Tamam</translation>
    </message>
    <message id="common_refresh">
        <source>Refresh</source>
        <translation>Yenile</translation>
    </message>
    <message id="common_tips">
        <source>Tips</source>
        <translation>İpucu</translation>
    </message>
    <message id="common_today">
        <source>Today</source>
        <translation>Bugün</translation>
    </message>
    <message id="countDown_haveStopped">
        <source>Have stopped</source>
        <translation>Durduruldu</translation>
    </message>
    <message id="countDown_msg">
        <source>Through the Internet, it allow to 
 view live video for up to 10 minutes
 each time.
 Click "Continue" to continue viewing.</source>
        <translation>İnternet üzerinden canlı videoyu her seferinde
en fazla 10 dakika izleyebilirsiniz.
İzlemeye devam etmek için "Devam" düğmesine tıklayın.</translation>
    </message>
    <message id="countDown_stopAfter">
        <source>Stop after %ns</source>
        <translation>%ns sonra dur</translation>
    </message>
    <message id="dialog_new_version_1">
        <source>New Version</source>
        <translation>Yeni sürüm</translation>
    </message>
    <message id="home_alert">
        <source>Alert</source>
        <translation>Uyarılar</translation>
    </message>
    <message id="home_camera">
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message id="home_connecting">
        <source>Connecting...</source>
        <translation>Bağlanıyor...</translation>
    </message>
    <message id="home_deleted_by_owner">
        <source>Camera is deleted by owner</source>
        <translation>Kamera sahibi tarafından silindi</translation>
    </message>
    <message id="home_device_num">
        <source>%n devices</source>
        <translation>%n cihaz</translation>
    </message>
    <message id="home_devices">
        <source>Devices</source>
        <translation>Cihazlar</translation>
    </message>
    <message id="home_force_tips">
        <source>A new version has been detected, you can upgrade to experience it now.</source>
        <translation>Yeni bir sürüm bulundu. Denemek için hemen yükseltebilirsiniz.</translation>
    </message>
    <message id="home_no_device_info">
        <source>No device paired</source>
        <translation>Eşleştirilmiş cihaz yok</translation>
    </message>
    <message id="home_offline">
        <source>Offline</source>
        <translation>Çevrimdışı</translation>
    </message>
    <message id="home_online">
        <source>Online</source>
        <translation>Çevrimiçi</translation>
    </message>
    <message id="home_pop_about">
        <source>About</source>
        <translation>Hakkında</translation>
    </message>
    <message id="home_pop_account">
        <source>Account</source>
        <translation>Hesap</translation>
    </message>
    <message id="home_pop_signout">
        <source>Sign out</source>
        <translation>Oturumu kapat</translation>
    </message>
    <message id="home_quad">
        <source>Quad screen</source>
        <translation>Dörtlü ekran</translation>
    </message>
    <message id="home_setting">
        <source>Settings</source>
        <translation>Ayarlar</translation>
    </message>
    <message id="localFile_movies">
        <source>Videos</source>
        <translation>Videolar</translation>
    </message>
    <message id="localFile_picture">
        <source>Photos</source>
        <translation>Fotoğraflar</translation>
    </message>
    <message id="localFile_title">
        <source>Local file</source>
        <translation>Yerel dosyalar</translation>
    </message>
    <message id="login_agreement_tap_string">
        <source>Terms of Use</source>
        <translation>Kullanım Koşulları</translation>
    </message>
    <message id="login_email">
        <source>Email</source>
        <translation>E-posta</translation>
    </message>
    <message id="login_enter_username">
        <source>Enter Username</source>
        <translation>Kullanıcı adını girin</translation>
    </message>
    <message id="login_password">
        <source>Password</source>
        <translation>Şifre</translation>
    </message>
    <message id="login_phone_country">
        <source>Country/region</source>
        <translation>Ülke/bölge</translation>
    </message>
    <message id="login_phone_number">
        <source>Phone number</source>
        <translation>Telefon numarası</translation>
    </message>
    <message id="login_remember">
        <source>remember me</source>
        <translation>Beni hatırla</translation>
    </message>
    <message id="login_sign_in">
        <source>Sign in</source>
        <translation>oturum aç</translation>
    </message>
    <message id="login_welcome_to_lunmark">
        <source>Welcome to Lunmark</source>
        <translation>Lunmark'a Hoş Geldiniz</translation>
    </message>
    <message id="me_about_privacy_policy">
        <source>Privacy Policy</source>
        <translation>Gizlilik Politikası</translation>
    </message>
    <message id="me_about_us_tips">
        <source>Copyright © Lunmark. All rights reserved.</source>
        <translation>Telif hakkı © Lunmark. Tüm hakları saklıdır.</translation>
    </message>
    <message id="me_enter_password">
        <source>Enter Password</source>
        <translation>Şifreyi girin</translation>
    </message>
    <message id="me_select_all">
        <source>Select all</source>
        <translation>Tümünü seç</translation>
    </message>
    <message id="play_empty">
        <source>Select the camera that you want to view live</source>
        <translation>Canlı izlemek istediğiniz kamerayı seçin</translation>
    </message>
    <message id="play_error_offline">
        <source>Camera is offline</source>
        <translation>Kamera çevrimdışı</translation>
    </message>
    <message id="play_establishing_channel">
        <source>establishing secure channel...</source>
        <translation>Güvenli kanal kuruluyor...</translation>
    </message>
    <message id="play_msg_not_play">
        <source>Please play the video first.</source>
        <translation>Lütfen önce videoyu oynatın.</translation>
    </message>
    <message id="play_network_interruption">
        <source>reconnect</source>
        <translation>Yeniden bağlan</translation>
    </message>
    <message id="play_preraring">
        <source>preparing to play video...</source>
        <translation>Video oynatmaya hazırlanıyor...</translation>
    </message>
    <message id="play_title_delete">
        <source>Delete</source>
        <translation>Sil</translation>
    </message>
    <message id="play_title_download">
        <source>Download</source>
        <translation>İndir</translation>
    </message>
    <message id="quadScreen_add_camera">
        <source>Add camera</source>
        <translation>Kamera ekle</translation>
    </message>
    <message id="quadScreen_creatGroup">
        <source>Create a group</source>
        <translation>Grup oluştur</translation>
    </message>
    <message id="quadScreen_creatGroupName">
        <source>Enter group name</source>
        <translation>Grup adını girin</translation>
    </message>
    <message id="quadScreen_delete_group">
        <source>Are you sure to delete the group?</source>
        <translation>Grubu silmek istediğinizden emin misiniz?</translation>
    </message>
    <message id="quadScreen_exists">
        <source>Group naming cannot be the same</source>
        <translation>Bu grup adı zaten kullanılıyor</translation>
    </message>
    <message id="quadScreen_group">
        <source>1 Group</source>
        <translation>1 Grup</translation>
    </message>
    <message id="quadScreen_groups">
        <source>%n Groups</source>
        <translation>%n Gruplar</translation>
    </message>
    <message id="quadScreen_manageGroup">
        <source>Manage group</source>
        <translation>Grubu yönet</translation>
    </message>
    <message id="quadScreen_remove">
        <source>Are you sure to remove the camera from the current group?</source>
        <translation>Kamerayı mevcut gruptan çıkarmak istediğinizden emin misiniz?</translation>
    </message>
    <message id="quadScreen_tip_cameras">
        <source>Please select cameras</source>
        <translation>Lütfen kamera seçin</translation>
    </message>
    <message id="quadScreen_tip_name">
        <source>Please enter group name</source>
        <translation>Lütfen grup adını girin</translation>
    </message>
    <message id="set_off">
        <source>Off</source>
        <translation>Kapalı</translation>
    </message>
    <message id="set_upgrading">
        <source>Upgrading</source>
        <translation>Yükseltiliyor</translation>
    </message>
    <message id="setting_change">
        <source>Change</source>
        <translation>Değiştir</translation>
    </message>
    <message id="setting_download_location">
        <source>Download location：</source>
        <translation>İndirme konumu ：</translation>
    </message>
    <message id="setting_photo">
        <source>Local photo</source>
        <translation>Yerel fotoğraflar</translation>
    </message>
    <message id="setting_video">
        <source>Local video</source>
        <translation>Yerel videolar</translation>
    </message>
    <message id="signout_confirm_desc">
        <source>Click Confirm to sign out your account</source>
        <translation>Hesabınızdan çıkmak için Onayla'ya tıklayın</translation>
    </message>
    <message id="signout_confirm_msg">
        <source>Confirm sign out?</source>
        <translation>Oturum kapatılsın mı?</translation>
    </message>
</context>
</TS>
