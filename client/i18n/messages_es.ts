<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name></name>
    <message id="alert_all_active">
        <source>All activities</source>
        <translation>Todas las actividades</translation>
    </message>
    <message id="alert_empty_tips">
        <source>No alert</source>
        <translation>No hay alertas</translation>
    </message>
    <message id="alert_go_check">
        <source>Go to check</source>
        <translation>Ver</translation>
    </message>
    <message id="alert_humanoid">
        <source>Human motion</source>
        <translation>Movimiento humano</translation>
    </message>
    <message id="alert_motion_event">
        <source>Motion alert</source>
        <translation>Alerta de movimiento</translation>
    </message>
    <message id="alert_sound_alert">
        <source>Sound alert</source>
        <translation>Alerta de sonido</translation>
    </message>
    <message id="alert_summary_count">
        <source>%n device(s) recorded alert clips</source>
        <translation>Clips de alerta grabados en %n dispositivo(s)</translation>
    </message>
    <message id="alert_tamper">
        <source>Anti-removal alert</source>
        <translation>Alerta de manipulación</translation>
    </message>
    <message id="alert_visitor_call">
        <source>Visitor call</source>
        <translation>Llamada de visita</translation>
    </message>
    <message id="cloud_ai_type_human">
        <source>Person</source>
        <translation>Persona</translation>
    </message>
    <message id="cloud_ai_type_package">
        <source>Package</source>
        <translation>Paquete</translation>
    </message>
    <message id="cloud_ai_type_pet">
        <source>Pet</source>
        <translation>Mascota</translation>
    </message>
    <message id="cloud_ai_type_vehicle">
        <source>Vehicle</source>
        <translation>Vehículo</translation>
    </message>
    <message id="common_cancel">
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message id="common_confirm">
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message id="common_continue">
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <message id="common_deleted">
        <source>Deleted</source>
        <translation>Eliminado</translation>
    </message>
    <message id="common_done">
        <source>Done</source>
        <translation>Listo</translation>
    </message>
    <message id="common_error">
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message id="common_ok">
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message id="common_refresh">
        <source>Refresh</source>
        <translation>Actualizar</translation>
    </message>
    <message id="common_tips">
        <source>Tips</source>
        <translation>Aviso</translation>
    </message>
    <message id="common_today">
        <source>Today</source>
        <translation>Hoy</translation>
    </message>
    <message id="countDown_haveStopped">
        <source>Have stopped</source>
        <translation>Detenido</translation>
    </message>
    <message id="countDown_msg">
        <source>Through the Internet, it allow to 
 view live video for up to 10 minutes
 each time.
 Click "Continue" to continue viewing.</source>
        <translation>A través de Internet, puedes ver
vídeo en directo hasta 10 minutos
cada vez.
Haz clic en «Continuar» para seguir viendo.</translation>
    </message>
    <message id="countDown_stopAfter">
        <source>Stop after %ns</source>
        <translation>Detente después %ns</translation>
    </message>
    <message id="dialog_new_version_1">
        <source>New Version</source>
        <translation>Nueva versión</translation>
    </message>
    <message id="home_alert">
        <source>Alert</source>
        <translation>Alertas</translation>
    </message>
    <message id="home_camera">
        <source>Camera</source>
        <translation>Cámara</translation>
    </message>
    <message id="home_connecting">
        <source>Connecting...</source>
        <translation>Conectando...</translation>
    </message>
    <message id="home_deleted_by_owner">
        <source>Camera is deleted by owner</source>
        <translation>El propietario ha eliminado la cámara</translation>
    </message>
    <message id="home_device_num">
        <source>%n devices</source>
        <translation>%n dispositivos</translation>
    </message>
    <message id="home_devices">
        <source>Devices</source>
        <translation>Dispositivos</translation>
    </message>
    <message id="home_force_tips">
        <source>A new version has been detected, you can upgrade to experience it now.</source>
        <translation>Hay una nueva versión disponible. Actualiza ahora para probarla.</translation>
    </message>
    <message id="home_no_device_info">
        <source>No device paired</source>
        <translation>No hay dispositivos vinculados</translation>
    </message>
    <message id="home_offline">
        <source>Offline</source>
        <translation>Sin conexión</translation>
    </message>
    <message id="home_online">
        <source>Online</source>
        <translation>En línea</translation>
    </message>
    <message id="home_pop_about">
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message id="home_pop_account">
        <source>Account</source>
        <translation>Cuenta</translation>
    </message>
    <message id="home_pop_signout">
        <source>Sign out</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message id="home_quad">
        <source>Quad screen</source>
        <translation>Vista cuádruple</translation>
    </message>
    <message id="home_setting">
        <source>Settings</source>
        <translation>Ajustes</translation>
    </message>
    <message id="localFile_movies">
        <source>Videos</source>
        <translation>Vídeos</translation>
    </message>
    <message id="localFile_picture">
        <source>Photos</source>
        <translation>Fotos</translation>
    </message>
    <message id="localFile_title">
        <source>Local file</source>
        <translation>Archivos locales</translation>
    </message>
    <message id="login_agreement_tap_string">
        <source>Terms of Use</source>
        <translation>Condiciones de uso</translation>
    </message>
    <message id="login_email">
        <source>Email</source>
        <translation>Correo electrónico</translation>
    </message>
    <message id="login_enter_username">
        <source>Enter Username</source>
        <translation>Introduce el nombre de usuario</translation>
    </message>
    <message id="login_password">
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message id="login_phone_country">
        <source>Country/region</source>
        <translation>País/región</translation>
    </message>
    <message id="login_phone_number">
        <source>Phone number</source>
        <translation>Número de teléfono</translation>
    </message>
    <message id="login_remember">
        <source>remember me</source>
        <translation>Recordarme</translation>
    </message>
    <message id="login_sign_in">
        <source>Sign in</source>
        <translation>Registrarse</translation>
    </message>
    <message id="login_welcome_to_lunmark">
        <source>Welcome to Lunmark</source>
        <translation>Bienvenido a Lunmark</translation>
    </message>
    <message id="me_about_privacy_policy">
        <source>Privacy Policy</source>
        <translation>Política de privacidad</translation>
    </message>
    <message id="me_about_us_tips">
        <source>Copyright © Lunmark. All rights reserved.</source>
        <translation>Copyright © Lunmark. Todos los derechos reservados.</translation>
    </message>
    <message id="me_enter_password">
        <source>Enter Password</source>
        <translation>Introduce la contraseña</translation>
    </message>
    <message id="me_select_all">
        <source>Select all</source>
        <translation>Seleccionar todo</translation>
    </message>
    <message id="play_empty">
        <source>Select the camera that you want to view live</source>
        <translation>Selecciona la cámara que quieres ver en directo</translation>
    </message>
    <message id="play_error_offline">
        <source>Camera is offline</source>
        <translation>La cámara está sin conexión</translation>
    </message>
    <message id="play_establishing_channel">
        <source>establishing secure channel...</source>
        <translation>Estableciendo canal seguro...</translation>
    </message>
    <message id="play_msg_not_play">
        <source>Please play the video first.</source>
        <translation>Reproduce primero el vídeo.</translation>
    </message>
    <message id="play_network_interruption">
        <source>reconnect</source>
        <translation>Reconectar</translation>
    </message>
    <message id="play_preraring">
        <source>preparing to play video...</source>
        <translation>Preparando el vídeo...</translation>
    </message>
    <message id="play_title_delete">
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message id="play_title_download">
        <source>Download</source>
        <translation>Descargar</translation>
    </message>
    <message id="quadScreen_add_camera">
        <source>Add camera</source>
        <translation>Añadir cámara</translation>
    </message>
    <message id="quadScreen_creatGroup">
        <source>Create a group</source>
        <translation>Crear un grupo</translation>
    </message>
    <message id="quadScreen_creatGroupName">
        <source>Enter group name</source>
        <translation>Introduce el nombre del grupo</translation>
    </message>
    <message id="quadScreen_delete_group">
        <source>Are you sure to delete the group?</source>
        <translation>¿Seguro que quieres eliminar el grupo?</translation>
    </message>
    <message id="quadScreen_exists">
        <source>Group naming cannot be the same</source>
        <translation>Ya existe un grupo con ese nombre</translation>
    </message>
    <message id="quadScreen_group">
        <source>1 Group</source>
        <translation>1 grupo</translation>
    </message>
    <message id="quadScreen_groups">
        <source>%n Groups</source>
        <translation>%n Grupos</translation>
    </message>
    <message id="quadScreen_manageGroup">
        <source>Manage group</source>
        <translation>Gestionar grupo</translation>
    </message>
    <message id="quadScreen_remove">
        <source>Are you sure to remove the camera from the current group?</source>
        <translation>¿Seguro que quieres quitar la cámara del grupo actual?</translation>
    </message>
    <message id="quadScreen_tip_cameras">
        <source>Please select cameras</source>
        <translation>Selecciona las cámaras</translation>
    </message>
    <message id="quadScreen_tip_name">
        <source>Please enter group name</source>
        <translation>Escribe un nombre para el grupo</translation>
    </message>
    <message id="set_off">
        <source>Off</source>
        <translation>Desactivado</translation>
    </message>
    <message id="set_upgrading">
        <source>Upgrading</source>
        <translation>Actualizando</translation>
    </message>
    <message id="setting_change">
        <source>Change</source>
        <translation>Cambiar</translation>
    </message>
    <message id="setting_download_location">
        <source>Download location：</source>
        <translation>Ubicación de descarga:</translation>
    </message>
    <message id="setting_photo">
        <source>Local photo</source>
        <translation>Fotos locales</translation>
    </message>
    <message id="setting_video">
        <source>Local video</source>
        <translation>Vídeos locales</translation>
    </message>
    <message id="signout_confirm_desc">
        <source>Click Confirm to sign out your account</source>
        <translation>Haz clic en Confirmar para cerrar la sesión de tu cuenta</translation>
    </message>
    <message id="signout_confirm_msg">
        <source>Confirm sign out?</source>
        <translation>¿Cerrar sesión?</translation>
    </message>
</context>
</TS>
