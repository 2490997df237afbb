<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="alert_all_active">
        <source>All activities</source>
        <translation>All activities</translation>
    </message>
    <message id="alert_empty_tips">
        <source>No alert</source>
        <translation>No alert</translation>
    </message>
    <message id="alert_go_check">
        <source>Go to check</source>
        <translation>Go to check</translation>
    </message>
    <message id="alert_humanoid">
        <source>Human motion</source>
        <translation>Human motion</translation>
    </message>
    <message id="alert_motion_event">
        <source>Motion alert</source>
        <translation>Motion alert</translation>
    </message>
    <message id="alert_sound_alert">
        <source>Sound alert</source>
        <translation>Sound alert</translation>
    </message>
    <message id="alert_summary_count">
        <source>%n device(s) recorded alert clips</source>
        <translation>%n device(s) recorded alert clips</translation>
    </message>
    <message id="alert_tamper">
        <source>Anti-removal alert</source>
        <translation>Anti-removal alert</translation>
    </message>
    <message id="alert_visitor_call">
        <source>Visitor call</source>
        <translation>Visitor call</translation>
    </message>
    <message id="cloud_ai_type_human">
        <source>Person</source>
        <translation>Person</translation>
    </message>
    <message id="cloud_ai_type_package">
        <source>Package</source>
        <translation>Package</translation>
    </message>
    <message id="cloud_ai_type_pet">
        <source>Pet</source>
        <translation>Pet</translation>
    </message>
    <message id="cloud_ai_type_vehicle">
        <source>Vehicle</source>
        <translation>Vehicle</translation>
    </message>
    <message id="common_cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="common_confirm">
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message id="common_continue">
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message id="common_deleted">
        <source>Deleted</source>
        <translation>Deleted</translation>
    </message>
    <message id="common_done">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="common_error">
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message id="common_ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="common_refresh">
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message id="common_tips">
        <source>Tips</source>
        <translation>Tips</translation>
    </message>
    <message id="common_today">
        <source>Today</source>
        <translation>Today</translation>
    </message>
    <message id="countDown_haveStopped">
        <source>Have stopped</source>
        <translation>Have stopped</translation>
    </message>
    <message id="countDown_msg">
        <source>Through the Internet, it allow to 
 view live video for up to 10 minutes
 each time.
 Click "Continue" to continue viewing.</source>
        <translation>Through the Internet, it allow to 
 view live video for up to 10 minutes
 each time.
 Click "Continue" to continue viewing.</translation>
    </message>
    <message id="countDown_stopAfter">
        <source>Stop after %ns</source>
        <translation>Stop after %ns</translation>
    </message>
    <message id="dialog_new_version_1">
        <source>New Version</source>
        <translation>New Version</translation>
    </message>
    <message id="home_alert">
        <source>Alert</source>
        <translation>Alert</translation>
    </message>
    <message id="home_camera">
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message id="home_connecting">
        <source>Connecting...</source>
        <translation>Connecting...</translation>
    </message>
    <message id="home_deleted_by_owner">
        <source>Camera is deleted by owner</source>
        <translation>Camera is deleted by owner</translation>
    </message>
    <message id="home_device_num">
        <source>%n devices</source>
        <translation>%n devices</translation>
    </message>
    <message id="home_devices">
        <source>Devices</source>
        <translation>Devices</translation>
    </message>
    <message id="home_force_tips">
        <source>A new version has been detected, you can upgrade to experience it now.</source>
        <translation>A new version has been detected, you can upgrade to experience it now.</translation>
    </message>
    <message id="home_no_device_info">
        <source>No device paired</source>
        <translation>No device paired</translation>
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
        <translation>About</translation>
    </message>
    <message id="home_pop_account">
        <source>Account</source>
        <translation>Account</translation>
    </message>
    <message id="home_pop_signout">
        <source>Sign out</source>
        <translation>Sign out</translation>
    </message>
    <message id="home_quad">
        <source>Quad screen</source>
        <translation>Quad screen</translation>
    </message>
    <message id="home_setting">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="localFile_movies">
        <source>Videos</source>
        <translation>Videos</translation>
    </message>
    <message id="localFile_picture">
        <source>Photos</source>
        <translation>Photos</translation>
    </message>
    <message id="localFile_title">
        <source>Local file</source>
        <translation>Local file</translation>
    </message>
    <message id="login_agreement_tap_string">
        <source>Terms of Use</source>
        <translation>Terms of Use</translation>
    </message>
    <message id="login_email">
        <source>Email</source>
        <translation>Email</translation>
    </message>
    <message id="login_enter_username">
        <source>Enter Username</source>
        <translation>Enter Username</translation>
    </message>
    <message id="login_password">
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message id="login_phone_country">
        <source>Country/region</source>
        <translation>Country/region</translation>
    </message>
    <message id="login_phone_number">
        <source>Phone number</source>
        <translation>Phone number</translation>
    </message>
    <message id="login_remember">
        <source>remember me</source>
        <translation>remember me</translation>
    </message>
    <message id="login_sign_in">
        <source>Sign in</source>
        <translation>Sign in</translation>
    </message>
    <message id="login_welcome_to_lunmark">
        <source>Welcome to Lunmark</source>
        <translation>Welcome to Lunmark</translation>
    </message>
    <message id="me_about_privacy_policy">
        <source>Privacy Policy</source>
        <translation>Privacy Policy</translation>
    </message>
    <message id="me_about_us_tips">
        <source>Copyright © Lunmark. All rights reserved.</source>
        <translation>Copyright © Lunmark. All rights reserved.</translation>
    </message>
    <message id="me_enter_password">
        <source>Enter Password</source>
        <translation>Enter Password</translation>
    </message>
    <message id="me_select_all">
        <source>Select all</source>
        <translation>Select all</translation>
    </message>
    <message id="play_empty">
        <source>Select the camera that you want to view live</source>
        <translation>Select the camera that you want to view live</translation>
    </message>
    <message id="play_error_offline">
        <source>Camera is offline</source>
        <translation>Camera is offline</translation>
    </message>
    <message id="play_establishing_channel">
        <source>establishing secure channel...</source>
        <translation>establishing secure channel...</translation>
    </message>
    <message id="play_msg_not_play">
        <source>Please play the video first.</source>
        <translation>Please play the video first.</translation>
    </message>
    <message id="play_network_interruption">
        <source>reconnect</source>
        <translation>reconnect</translation>
    </message>
    <message id="play_preraring">
        <source>preparing to play video...</source>
        <translation>preparing to play video...</translation>
    </message>
    <message id="play_title_delete">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="play_title_download">
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message id="quadScreen_add_camera">
        <source>Add camera</source>
        <translation>Add camera</translation>
    </message>
    <message id="quadScreen_creatGroup">
        <source>Create a group</source>
        <translation>Create a group</translation>
    </message>
    <message id="quadScreen_creatGroupName">
        <source>Enter group name</source>
        <translation>Enter group name</translation>
    </message>
    <message id="quadScreen_delete_group">
        <source>Are you sure to delete the group?</source>
        <translation>Are you sure to delete the group?</translation>
    </message>
    <message id="quadScreen_exists">
        <source>Group naming cannot be the same</source>
        <translation>Group naming cannot be the same</translation>
    </message>
    <message id="quadScreen_group">
        <source>1 Group</source>
        <translation>1 Group</translation>
    </message>
    <message id="quadScreen_groups">
        <source>%n Groups</source>
        <translation>%n Groups</translation>
    </message>
    <message id="quadScreen_manageGroup">
        <source>Manage group</source>
        <translation>Manage group</translation>
    </message>
    <message id="quadScreen_remove">
        <source>Are you sure to remove the camera from the current group?</source>
        <translation>Are you sure to remove the camera from the current group?</translation>
    </message>
    <message id="quadScreen_tip_cameras">
        <source>Please select cameras</source>
        <translation>Please select cameras</translation>
    </message>
    <message id="quadScreen_tip_name">
        <source>Please enter group name</source>
        <translation>Please enter group name</translation>
    </message>
    <message id="set_off">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="set_upgrading">
        <source>Upgrading</source>
        <translation>Upgrading</translation>
    </message>
    <message id="setting_change">
        <source>Change</source>
        <translation>Change</translation>
    </message>
    <message id="setting_download_location">
        <source>Download location：</source>
        <translation>Download location：</translation>
    </message>
    <message id="setting_photo">
        <source>Local photo</source>
        <translation>Local photo</translation>
    </message>
    <message id="setting_video">
        <source>Local video</source>
        <translation>Local video</translation>
    </message>
    <message id="signout_confirm_desc">
        <source>Click Confirm to sign out your account</source>
        <translation>Click Confirm to sign out your account</translation>
    </message>
    <message id="signout_confirm_msg">
        <source>Confirm sign out?</source>
        <translation>Confirm sign out?</translation>
    </message>
</context>
</TS>
