<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt">
<context>
    <name></name>
    <message id="alert_all_active">
        <source>All activities</source>
        <translation>Todas as atividades</translation>
    </message>
    <message id="alert_empty_tips">
        <source>No alert</source>
        <translation>Nenhum alerta</translation>
    </message>
    <message id="alert_go_check">
        <source>Go to check</source>
        <translation>Ver</translation>
    </message>
    <message id="alert_humanoid">
        <source>Human motion</source>
        <translation>Movimento humano</translation>
    </message>
    <message id="alert_motion_event">
        <source>Motion alert</source>
        <translation>Alerta de movimento</translation>
    </message>
    <message id="alert_sound_alert">
        <source>Sound alert</source>
        <translation>Alerta de som</translation>
    </message>
    <message id="alert_summary_count">
        <source>%n device(s) recorded alert clips</source>
        <translation>Clips de alerta gravados em dispositivo(s) de %n</translation>
    </message>
    <message id="alert_tamper">
        <source>Anti-removal alert</source>
        <translation>Alerta de violação</translation>
    </message>
    <message id="alert_visitor_call">
        <source>Visitor call</source>
        <translation>Chamada de visitante</translation>
    </message>
    <message id="cloud_ai_type_human">
        <source>Person</source>
        <translation>Pessoa</translation>
    </message>
    <message id="cloud_ai_type_package">
        <source>Package</source>
        <translation>Pacote</translation>
    </message>
    <message id="cloud_ai_type_pet">
        <source>Pet</source>
        <translation>Animal</translation>
    </message>
    <message id="cloud_ai_type_vehicle">
        <source>Vehicle</source>
        <translation>Veículo</translation>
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
        <translation>Excluído</translation>
    </message>
    <message id="common_done">
        <source>Done</source>
        <translation>Concluído</translation>
    </message>
    <message id="common_error">
        <source>Error</source>
        <translation>Erro</translation>
    </message>
    <message id="common_ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="common_refresh">
        <source>Refresh</source>
        <translation>Atualizar</translation>
    </message>
    <message id="common_tips">
        <source>Tips</source>
        <translation>Aviso</translation>
    </message>
    <message id="common_today">
        <source>Today</source>
        <translation>Hoje</translation>
    </message>
    <message id="countDown_haveStopped">
        <source>Have stopped</source>
        <translation>Parado</translation>
    </message>
    <message id="countDown_msg">
        <source>Through the Internet, it allow to 
 view live video for up to 10 minutes
 each time.
 Click "Continue" to continue viewing.</source>
        <translation>Pela Internet, você pode assistir
a vídeos ao vivo por até 10 minutos
de cada vez.
Clique em "Continuar" para seguir assistindo.</translation>
    </message>
    <message id="countDown_stopAfter">
        <source>Stop after %ns</source>
        <translation>Pare depois de %ns</translation>
    </message>
    <message id="dialog_new_version_1">
        <source>New Version</source>
        <translation>Nova versão</translation>
    </message>
    <message id="home_alert">
        <source>Alert</source>
        <translation>Alertas</translation>
    </message>
    <message id="home_camera">
        <source>Camera</source>
        <translation>Câmera</translation>
    </message>
    <message id="home_connecting">
        <source>Connecting...</source>
        <translation>Conectando...</translation>
    </message>
    <message id="home_deleted_by_owner">
        <source>Camera is deleted by owner</source>
        <translation>A câmera foi excluída pelo proprietário</translation>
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
        <translation>Uma nova versão foi detectada. Atualize agora para experimentá-la.</translation>
    </message>
    <message id="home_no_device_info">
        <source>No device paired</source>
        <translation>Nenhum dispositivo pareado</translation>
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
        <translation>Sobre</translation>
    </message>
    <message id="home_pop_account">
        <source>Account</source>
        <translation>Conta</translation>
    </message>
    <message id="home_pop_signout">
        <source>Sign out</source>
        <translation>Encerrar sessão</translation>
    </message>
    <message id="home_quad">
        <source>Quad screen</source>
        <translation>Tela quádrupla</translation>
    </message>
    <message id="home_setting">
        <source>Settings</source>
        <translation>Configurações</translation>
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
        <translation>Arquivos locais</translation>
    </message>
    <message id="login_agreement_tap_string">
        <source>Terms of Use</source>
        <translation>Termos de Uso</translation>
    </message>
    <message id="login_email">
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message id="login_enter_username">
        <source>Enter Username</source>
        <translation>Digite o nome de usuário</translation>
    </message>
    <message id="login_password">
        <source>Password</source>
        <translation>Senha</translation>
    </message>
    <message id="login_phone_country">
        <source>Country/region</source>
        <translation>País/região</translation>
    </message>
    <message id="login_phone_number">
        <source>Phone number</source>
        <translation>Número de telefone</translation>
    </message>
    <message id="login_remember">
        <source>remember me</source>
        <translation>Lembrar de mim</translation>
    </message>
    <message id="login_sign_in">
        <source>Sign in</source>
        <translation>Iniciar sessão</translation>
    </message>
    <message id="login_welcome_to_lunmark">
        <source>Welcome to Lunmark</source>
        <translation>Bem-vindo a Lunmark</translation>
    </message>
    <message id="me_about_privacy_policy">
        <source>Privacy Policy</source>
        <translation>Política de Privacidade</translation>
    </message>
    <message id="me_about_us_tips">
        <source>Copyright © Lunmark. All rights reserved.</source>
        <translation>Copyright © Lunmark. Todos os direitos reservados.</translation>
    </message>
    <message id="me_enter_password">
        <source>Enter Password</source>
        <translation>Digite a senha</translation>
    </message>
    <message id="me_select_all">
        <source>Select all</source>
        <translation>Selecionar tudo</translation>
    </message>
    <message id="play_empty">
        <source>Select the camera that you want to view live</source>
        <translation>Selecione a câmera que deseja assistir ao vivo</translation>
    </message>
    <message id="play_error_offline">
        <source>Camera is offline</source>
        <translation>A câmera está offline</translation>
    </message>
    <message id="play_establishing_channel">
        <source>establishing secure channel...</source>
        <translation>Estabelecendo canal seguro...</translation>
    </message>
    <message id="play_msg_not_play">
        <source>Please play the video first.</source>
        <translation>Reproduza o vídeo primeiro.</translation>
    </message>
    <message id="play_network_interruption">
        <source>reconnect</source>
        <translation>Reconectar</translation>
    </message>
    <message id="play_preraring">
        <source>preparing to play video...</source>
        <translation>Preparando o vídeo...</translation>
    </message>
    <message id="play_title_delete">
        <source>Delete</source>
        <translation>Excluir</translation>
    </message>
    <message id="play_title_download">
        <source>Download</source>
        <translation>Baixar</translation>
    </message>
    <message id="quadScreen_add_camera">
        <source>Add camera</source>
        <translation>Adicionar câmera</translation>
    </message>
    <message id="quadScreen_creatGroup">
        <source>Create a group</source>
        <translation>Criar um grupo</translation>
    </message>
    <message id="quadScreen_creatGroupName">
        <source>Enter group name</source>
        <translation>Digite o nome do grupo</translation>
    </message>
    <message id="quadScreen_delete_group">
        <source>Are you sure to delete the group?</source>
        <translation>Tem certeza de que deseja excluir o grupo?</translation>
    </message>
    <message id="quadScreen_exists">
        <source>Group naming cannot be the same</source>
        <translation>Já existe um grupo com esse nome</translation>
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
        <translation>Gerenciar grupo</translation>
    </message>
    <message id="quadScreen_remove">
        <source>Are you sure to remove the camera from the current group?</source>
        <translation>Tem certeza de que deseja remover a câmera do grupo atual?</translation>
    </message>
    <message id="quadScreen_tip_cameras">
        <source>Please select cameras</source>
        <translation>Selecione as câmeras</translation>
    </message>
    <message id="quadScreen_tip_name">
        <source>Please enter group name</source>
        <translation>Informe o nome do grupo</translation>
    </message>
    <message id="set_off">
        <source>Off</source>
        <translation>Desligado</translation>
    </message>
    <message id="set_upgrading">
        <source>Upgrading</source>
        <translation>Atualizando</translation>
    </message>
    <message id="setting_change">
        <source>Change</source>
        <translation>Alterar</translation>
    </message>
    <message id="setting_download_location">
        <source>Download location：</source>
        <translation>Local de download:</translation>
    </message>
    <message id="setting_photo">
        <source>Local photo</source>
        <translation>Fotos locais</translation>
    </message>
    <message id="setting_video">
        <source>Local video</source>
        <translation>Vídeos locais</translation>
    </message>
    <message id="signout_confirm_desc">
        <source>Click Confirm to sign out your account</source>
        <translation>Clique em Confirmar para encerrar a sessão da sua conta</translation>
    </message>
    <message id="signout_confirm_msg">
        <source>Confirm sign out?</source>
        <translation>Encerrar sessão?</translation>
    </message>
</context>
</TS>
