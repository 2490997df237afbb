<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name></name>
    <message id="alert_all_active">
        <source>All activities</source>
        <translation>Все события</translation>
    </message>
    <message id="alert_empty_tips">
        <source>No alert</source>
        <translation>Нет тревог</translation>
    </message>
    <message id="alert_go_check">
        <source>Go to check</source>
        <translation>Посмотреть</translation>
    </message>
    <message id="alert_humanoid">
        <source>Human motion</source>
        <translation>Движение человека</translation>
    </message>
    <message id="alert_motion_event">
        <source>Motion alert</source>
        <translation>Тревога: движение</translation>
    </message>
    <message id="alert_sound_alert">
        <source>Sound alert</source>
        <translation>Тревога: звук</translation>
    </message>
    <message id="alert_summary_count">
        <source>%n device(s) recorded alert clips</source>
        <translation>Устройств с записями тревог: %n</translation>
    </message>
    <message id="alert_tamper">
        <source>Anti-removal alert</source>
        <translation>Тревога: демонтаж</translation>
    </message>
    <message id="alert_visitor_call">
        <source>Visitor call</source>
        <translation>Вызов посетителя</translation>
    </message>
    <message id="cloud_ai_type_human">
        <source>Person</source>
        <translation>Человек</translation>
    </message>
    <message id="cloud_ai_type_package">
        <source>Package</source>
        <translation>Посылка</translation>
    </message>
    <message id="cloud_ai_type_pet">
        <source>Pet</source>
        <translation>Животное</translation>
    </message>
    <message id="cloud_ai_type_vehicle">
        <source>Vehicle</source>
        <translation>Транспорт</translation>
    </message>
    <message id="common_cancel">
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message id="common_confirm">
        <source>Confirm</source>
        <translation>Подтвердить</translation>
    </message>
    <message id="common_continue">
        <source>Continue</source>
        <translation>Продолжить</translation>
    </message>
    <message id="common_deleted">
        <source>Deleted</source>
        <translation>Удалено</translation>
    </message>
    <message id="common_done">
        <source>Done</source>
        <translation>Готово</translation>
    </message>
    <message id="common_error">
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message id="common_ok">
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message id="common_refresh">
        <source>Refresh</source>
        <translation>Обновить</translation>
    </message>
    <message id="common_tips">
        <source>Tips</source>
        <translation>Подсказка</translation>
    </message>
    <message id="common_today">
        <source>Today</source>
        <translation>Сегодня</translation>
    </message>
    <message id="countDown_haveStopped">
        <source>Have stopped</source>
        <translation>Остановлено</translation>
    </message>
    <message id="countDown_msg">
        <source>Through the Internet, it allow to 
 view live video for up to 10 minutes
 each time.
 Click "Continue" to continue viewing.</source>
        <translation>Через интернет можно смотреть
видео в прямом эфире до 10 минут
за один раз.
Нажмите «Продолжить», чтобы смотреть дальше.</translation>
    </message>
    <message id="countDown_stopAfter">
        <source>Stop after %ns</source>
        <translation>Остановка через %n с</translation>
    </message>
    <message id="dialog_new_version_1">
        <source>New Version</source>
        <translation>Новая версия</translation>
    </message>
    <message id="home_alert">
        <source>Alert</source>
        <translation>Тревоги</translation>
    </message>
    <message id="home_camera">
        <source>Camera</source>
        <translation>Камера</translation>
    </message>
    <message id="home_connecting">
        <source>Connecting...</source>
        <translation>Подключение...</translation>
    </message>
    <message id="home_deleted_by_owner">
        <source>Camera is deleted by owner</source>
        <translation>Камера удалена владельцем</translation>
    </message>
    <message id="home_device_num">
        <source>%n devices</source>
        <translation>Устройств: %n</translation>
    </message>
    <message id="home_devices">
        <source>Devices</source>
        <translation>Устройства</translation>
    </message>
    <message id="home_force_tips">
        <source>A new version has been detected, you can upgrade to experience it now.</source>
        <translation>Доступна новая версия. Обновите приложение, чтобы попробовать её.</translation>
    </message>
    <message id="home_no_device_info">
        <source>No device paired</source>
        <translation>Нет сопряжённых устройств</translation>
    </message>
    <message id="home_offline">
        <source>Offline</source>
        <translation>Не в сети</translation>
    </message>
    <message id="home_online">
        <source>Online</source>
        <translation>В сети</translation>
    </message>
    <message id="home_pop_about">
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message id="home_pop_account">
        <source>Account</source>
        <translation>Аккаунт</translation>
    </message>
    <message id="home_pop_signout">
        <source>Sign out</source>
        <translation>Выйти</translation>
    </message>
    <message id="home_quad">
        <source>Quad screen</source>
        <translation>Четыре экрана</translation>
    </message>
    <message id="home_setting">
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message id="localFile_movies">
        <source>Videos</source>
        <translation>Видео</translation>
    </message>
    <message id="localFile_picture">
        <source>Photos</source>
        <translation>Фото</translation>
    </message>
    <message id="localFile_title">
        <source>Local file</source>
        <translation>Локальные файлы</translation>
    </message>
    <message id="login_agreement_tap_string">
        <source>Terms of Use</source>
        <translation>Условия использования</translation>
    </message>
    <message id="login_email">
        <source>Email</source>
        <translation>Эл. почта</translation>
    </message>
    <message id="login_enter_username">
        <source>Enter Username</source>
        <translation>Введите имя пользователя</translation>
    </message>
    <message id="login_password">
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message id="login_phone_country">
        <source>Country/region</source>
        <translation>Страна/регион</translation>
    </message>
    <message id="login_phone_number">
        <source>Phone number</source>
        <translation>Номер телефона</translation>
    </message>
    <message id="login_remember">
        <source>remember me</source>
        <translation>Запомнить меня</translation>
    </message>
    <message id="login_sign_in">
        <source>Sign in</source>
        <translation>Войти</translation>
    </message>
    <message id="login_welcome_to_lunmark">
        <source>Welcome to Lunmark</source>
        <translation>Добро пожаловать в Lunmark</translation>
    </message>
    <message id="me_about_privacy_policy">
        <source>Privacy Policy</source>
        <translation>Политика конфиденциальности</translation>
    </message>
    <message id="me_about_us_tips">
        <source>Copyright © Lunmark. All rights reserved.</source>
        <translation>© Lunmark. Все права защищены.</translation>
    </message>
    <message id="me_enter_password">
        <source>Enter Password</source>
        <translation>Введите пароль</translation>
    </message>
    <message id="me_select_all">
        <source>Select all</source>
        <translation>Выбрать все</translation>
    </message>
    <message id="play_empty">
        <source>Select the camera that you want to view live</source>
        <translation>Выберите камеру для просмотра в прямом эфире</translation>
    </message>
    <message id="play_error_offline">
        <source>Camera is offline</source>
        <translation>Камера не в сети</translation>
    </message>
    <message id="play_establishing_channel">
        <source>establishing secure channel...</source>
        <translation>Установка защищённого канала...</translation>
    </message>
    <message id="play_msg_not_play">
        <source>Please play the video first.</source>
        <translation>Сначала запустите видео.</translation>
    </message>
    <message id="play_network_interruption">
        <source>reconnect</source>
        <translation>Переподключиться</translation>
    </message>
    <message id="play_preraring">
        <source>preparing to play video...</source>
        <translation>Подготовка видео...</translation>
    </message>
    <message id="play_title_delete">
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message id="play_title_download">
        <source>Download</source>
        <translation>Скачать</translation>
    </message>
    <message id="quadScreen_add_camera">
        <source>Add camera</source>
        <translation>Добавить камеру</translation>
    </message>
    <message id="quadScreen_creatGroup">
        <source>Create a group</source>
        <translation>Создать группу</translation>
    </message>
    <message id="quadScreen_creatGroupName">
        <source>Enter group name</source>
        <translation>Введите название группы</translation>
    </message>
    <message id="quadScreen_delete_group">
        <source>Are you sure to delete the group?</source>
        <translation>Удалить эту группу?</translation>
    </message>
    <message id="quadScreen_exists">
        <source>Group naming cannot be the same</source>
        <translation>Группа с таким названием уже есть</translation>
    </message>
    <message id="quadScreen_group">
        <source>1 Group</source>
        <translation>1 группа</translation>
    </message>
    <message id="quadScreen_groups">
        <source>%n Groups</source>
        <translation>Групп: %n</translation>
    </message>
    <message id="quadScreen_manageGroup">
        <source>Manage group</source>
        <translation>Управление группой</translation>
    </message>
    <message id="quadScreen_remove">
        <source>Are you sure to remove the camera from the current group?</source>
        <translation>Убрать камеру из текущей группы?</translation>
    </message>
    <message id="quadScreen_tip_cameras">
        <source>Please select cameras</source>
        <translation>Выберите камеры</translation>
    </message>
    <message id="quadScreen_tip_name">
        <source>Please enter group name</source>
        <translation>Укажите название группы</translation>
    </message>
    <message id="set_off">
        <source>Off</source>
        <translation>Выкл.</translation>
    </message>
    <message id="set_upgrading">
        <source>Upgrading</source>
        <translation>Обновление</translation>
    </message>
    <message id="setting_change">
        <source>Change</source>
        <translation>Изменить</translation>
    </message>
    <message id="setting_download_location">
        <source>Download location：</source>
        <translation>Папка для загрузок:</translation>
    </message>
    <message id="setting_photo">
        <source>Local photo</source>
        <translation>Локальные фото</translation>
    </message>
    <message id="setting_video">
        <source>Local video</source>
        <translation>Локальные видео</translation>
    </message>
    <message id="signout_confirm_desc">
        <source>Click Confirm to sign out your account</source>
        <translation>Нажмите «Подтвердить», чтобы выйти из аккаунта</translation>
    </message>
    <message id="signout_confirm_msg">
        <source>Confirm sign out?</source>
        <translation>Выйти из аккаунта?</translation>
    </message>
</context>
</TS>
