<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name></name>
    <message id="alert_all_active">
        <source>All activities</source>
        <translation>全部动态</translation>
    </message>
    <message id="alert_empty_tips">
        <source>No alert</source>
        <translation>暂无告警</translation>
    </message>
    <message id="alert_go_check">
        <source>Go to check</source>
        <translation>去查看</translation>
    </message>
    <message id="alert_humanoid">
        <source>Human motion</source>
        <translation>人形移动</translation>
    </message>
    <message id="alert_motion_event">
        <source>Motion alert</source>
        <translation>移动侦测告警</translation>
    </message>
    <message id="alert_sound_alert">
        <source>Sound alert</source>
        <translation>声音告警</translation>
    </message>
    <message id="alert_summary_count">
        <source>%n device(s) recorded alert clips</source>
        <translation>%n个设备产生了告警短片</translation>
    </message>
    <message id="alert_tamper">
        <source>Anti-removal alert</source>
        <translation>防拆告警</translation>
    </message>
    <message id="alert_visitor_call">
        <source>Visitor call</source>
        <translation>访客呼叫</translation>
    </message>
    <message id="cloud_ai_type_human">
        <source>Person</source>
        <translation>人员</translation>
    </message>
    <message id="cloud_ai_type_package">
        <source>Package</source>
        <translation>包裹</translation>
    </message>
    <message id="cloud_ai_type_pet">
        <source>Pet</source>
        <translation>宠物</translation>
    </message>
    <message id="cloud_ai_type_vehicle">
        <source>Vehicle</source>
        <translation>车辆</translation>
    </message>
    <message id="common_cancel">
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message id="common_confirm">
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message id="common_continue">
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message id="common_deleted">
        <source>Deleted</source>
        <translation>已删除</translation>
    </message>
    <message id="common_done">
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message id="common_error">
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message id="common_ok">
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message id="common_refresh">
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message id="common_tips">
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message id="common_today">
        <source>Today</source>
        <translation>今天</translation>
    </message>
    <message id="countDown_haveStopped">
        <source>Have stopped</source>
        <translation>已停止</translation>
    </message>
    <message id="countDown_msg">
        <source>Through the Internet, it allow to 
 view live video for up to 10 minutes
 each time.
 Click "Continue" to continue viewing.</source>
        <translation>通过互联网每次最多可观看10分钟实时视频。
点击“继续”可继续观看。</translation>
    </message>
    <message id="countDown_stopAfter">
        <source>Stop after %ns</source>
        <translation>%n秒后停止</translation>
    </message>
    <message id="dialog_new_version_1">
        <source>New Version</source>
        <translation>新版本</translation>
    </message>
    <message id="home_alert">
        <source>Alert</source>
        <translation>告警</translation>
    </message>
    <message id="home_camera">
        <source>Camera</source>
        <translation>摄像机</translation>
    </message>
    <message id="home_connecting">
        <source>Connecting...</source>
        <translation>连接中...</translation>
    </message>
    <message id="home_deleted_by_owner">
        <source>Camera is deleted by owner</source>
        <translation>摄像机已被主人删除</translation>
    </message>
    <message id="home_device_num">
        <source>%n devices</source>
        <translation>%n个设备</translation>
    </message>
    <message id="home_devices">
        <source>Devices</source>
        <translation>设备</translation>
    </message>
    <message id="home_force_tips">
        <source>A new version has been detected, you can upgrade to experience it now.</source>
        <translation>检测到新版本，立即升级即可体验。</translation>
    </message>
    <message id="home_no_device_info">
        <source>No device paired</source>
        <translation>未配对设备</translation>
    </message>
    <message id="home_offline">
        <source>Offline</source>
        <translation>离线</translation>
    </message>
    <message id="home_online">
        <source>Online</source>
        <translation>在线</translation>
    </message>
    <message id="home_pop_about">
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message id="home_pop_account">
        <source>Account</source>
        <translation>账号</translation>
    </message>
    <message id="home_pop_signout">
        <source>Sign out</source>
        <translation>退出登录</translation>
    </message>
    <message id="home_quad">
        <source>Quad screen</source>
        <translation>四分屏</translation>
    </message>
    <message id="home_setting">
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message id="localFile_movies">
        <source>Videos</source>
        <translation>视频</translation>
    </message>
    <message id="localFile_picture">
        <source>Photos</source>
        <translation>照片</translation>
    </message>
    <message id="localFile_title">
        <source>Local file</source>
        <translation>本地文件</translation>
    </message>
    <message id="login_agreement_tap_string">
        <source>Terms of Use</source>
        <translation>使用条款</translation>
    </message>
    <message id="login_email">
        <source>Email</source>
        <translation>邮箱</translation>
    </message>
    <message id="login_enter_username">
        <source>Enter Username</source>
        <translation>请输入用户名</translation>
    </message>
    <message id="login_password">
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message id="login_phone_country">
        <source>Country/region</source>
        <translation>国家/地区</translation>
    </message>
    <message id="login_phone_number">
        <source>Phone number</source>
        <translation>手机号</translation>
    </message>
    <message id="login_remember">
        <source>remember me</source>
        <translation>记住我</translation>
    </message>
    <message id="login_sign_in">
        <source>Sign in</source>
        <translation>登录</translation>
    </message>
    <message id="login_welcome_to_lunmark">
        <source>Welcome to Lunmark</source>
        <translation>欢迎来到Lunmark</translation>
    </message>
    <message id="me_about_privacy_policy">
        <source>Privacy Policy</source>
        <translation>隐私政策</translation>
    </message>
    <message id="me_about_us_tips">
        <source>Copyright © Lunmark. All rights reserved.</source>
        <translation>Copyright © Lunmark 版权所有</translation>
    </message>
    <message id="me_enter_password">
        <source>Enter Password</source>
        <translation>请输入密码</translation>
    </message>
    <message id="me_select_all">
        <source>Select all</source>
        <translation>全选</translation>
    </message>
    <message id="play_empty">
        <source>Select the camera that you want to view live</source>
        <translation>请选择要观看实时视频的摄像机</translation>
    </message>
    <message id="play_error_offline">
        <source>Camera is offline</source>
        <translation>摄像机已离线</translation>
    </message>
    <message id="play_establishing_channel">
        <source>establishing secure channel...</source>
        <translation>正在建立安全通道...</translation>
    </message>
    <message id="play_msg_not_play">
        <source>Please play the video first.</source>
        <translation>请先播放视频。</translation>
    </message>
    <message id="play_network_interruption">
        <source>reconnect</source>
        <translation>重新连接</translation>
    </message>
    <message id="play_preraring">
        <source>preparing to play video...</source>
        <translation>正在准备播放视频...</translation>
    </message>
    <message id="play_title_delete">
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message id="play_title_download">
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message id="quadScreen_add_camera">
        <source>Add camera</source>
        <translation>添加摄像机</translation>
    </message>
    <message id="quadScreen_creatGroup">
        <source>Create a group</source>
        <translation>创建分组</translation>
    </message>
    <message id="quadScreen_creatGroupName">
        <source>Enter group name</source>
        <translation>输入分组名称</translation>
    </message>
    <message id="quadScreen_delete_group">
        <source>Are you sure to delete the group?</source>
        <translation>确定要删除该分组吗？</translation>
    </message>
    <message id="quadScreen_exists">
        <source>Group naming cannot be the same</source>
        <translation>分组名称不能重复</translation>
    </message>
    <message id="quadScreen_group">
        <source>1 Group</source>
        <translation>1个分组</translation>
    </message>
    <message id="quadScreen_groups">
        <source>%n Groups</source>
        <translation>%n个分组</translation>
    </message>
    <message id="quadScreen_manageGroup">
        <source>Manage group</source>
        <translation>管理分组</translation>
    </message>
    <message id="quadScreen_remove">
        <source>Are you sure to remove the camera from the current group?</source>
        <translation>确定要将该摄像机从当前分组中移除吗？</translation>
    </message>
    <message id="quadScreen_tip_cameras">
        <source>Please select cameras</source>
        <translation>请选择摄像机</translation>
    </message>
    <message id="quadScreen_tip_name">
        <source>Please enter group name</source>
        <translation>请输入分组名称</translation>
    </message>
    <message id="set_off">
        <source>Off</source>
        <translation>关</translation>
    </message>
    <message id="set_upgrading">
        <source>Upgrading</source>
        <translation>升级中</translation>
    </message>
    <message id="setting_change">
        <source>Change</source>
        <translation>更改</translation>
    </message>
    <message id="setting_download_location">
        <source>Download location：</source>
        <translation>下载位置：</translation>
    </message>
    <message id="setting_photo">
        <source>Local photo</source>
        <translation>本地照片</translation>
    </message>
    <message id="setting_video">
        <source>Local video</source>
        <translation>本地视频</translation>
    </message>
    <message id="signout_confirm_desc">
        <source>Click Confirm to sign out your account</source>
        <translation>点击“确认”退出当前账号</translation>
    </message>
    <message id="signout_confirm_msg">
        <source>Confirm sign out?</source>
        <translation>确认退出登录？</translation>
    </message>
</context>
</TS>
