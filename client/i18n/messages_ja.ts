<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name></name>
    <message id="alert_all_active">
        <source>All activities</source>
        <translation>すべてのアクティビティ</translation>
    </message>
    <message id="alert_empty_tips">
        <source>No alert</source>
        <translation>アラートはありません</translation>
    </message>
    <message id="alert_go_check">
        <source>Go to check</source>
        <translation>確認する</translation>
    </message>
    <message id="alert_humanoid">
        <source>Human motion</source>
        <translation>人体検知</translation>
    </message>
    <message id="alert_motion_event">
        <source>Motion alert</source>
        <translation>動体検知アラート</translation>
    </message>
    <message id="alert_sound_alert">
        <source>Sound alert</source>
        <translation>音声検知アラート</translation>
    </message>
    <message id="alert_summary_count">
        <source>%n device(s) recorded alert clips</source>
        <translation>%n台のデバイスが警報録画を記録しました</translation>
    </message>
    <message id="alert_tamper">
        <source>Anti-removal alert</source>
        <translation>取り外し検知アラート</translation>
    </message>
    <message id="alert_visitor_call">
        <source>Visitor call</source>
        <translation>来客呼び出し</translation>
    </message>
    <message id="cloud_ai_type_human">
        <source>Person</source>
        <translation>人物</translation>
    </message>
    <message id="cloud_ai_type_package">
        <source>Package</source>
        <translation>荷物</translation>
    </message>
    <message id="cloud_ai_type_pet">
        <source>Pet</source>
        <translation>ペット</translation>
    </message>
    <message id="cloud_ai_type_vehicle">
        <source>Vehicle</source>
        <translation>車両</translation>
    </message>
    <message id="common_cancel">
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message id="common_confirm">
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
    <message id="common_continue">
        <source>Continue</source>
        <translation>続ける</translation>
    </message>
    <message id="common_deleted">
        <source>Deleted</source>
        <translation>削除済み</translation>
    </message>
    <message id="common_done">
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message id="common_error">
        <source>Error</source>
        <translation>エラー</translation>
    </message>
    <message id="common_ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="common_refresh">
        <source>Refresh</source>
        <translation>更新</translation>
    </message>
    <message id="common_tips">
        <source>Tips</source>
        <translation>お知らせ</translation>
    </message>
    <message id="common_today">
        <source>Today</source>
        <translation>今日</translation>
    </message>
    <message id="countDown_haveStopped">
        <source>Have stopped</source>
        <translation>停止しました</translation>
    </message>
    <message id="countDown_msg">
        <source>Through the Internet, it allow to 
 view live video for up to 10 minutes
 each time.
 Click "Continue" to continue viewing.</source>
        <translation>インターネット経由のライブ映像は、1回につき最大10分間ご覧いただけます。
視聴を続けるには「続ける」をクリックしてください。</translation>
    </message>
    <message id="countDown_stopAfter">
        <source>Stop after %ns</source>
        <translation>%n秒後に停止</translation>
    </message>
    <message id="dialog_new_version_1">
        <source>New Version</source>
        <translation>新しいバージョン</translation>
    </message>
    <message id="home_alert">
        <source>Alert</source>
        <translation>アラート</translation>
    </message>
    <message id="home_camera">
        <source>Camera</source>
        <translation>カメラ</translation>
    </message>
    <message id="home_connecting">
        <source>Connecting...</source>
        <translation>接続中...</translation>
    </message>
    <message id="home_deleted_by_owner">
        <source>Camera is deleted by owner</source>
        <translation>カメラは所有者によって削除されました</translation>
    </message>
    <message id="home_device_num">
        <source>%n devices</source>
        <translation>%n台デバイス</translation>
    </message>
    <message id="home_devices">
        <source>Devices</source>
        <translation>デバイス</translation>
    </message>
    <message id="home_force_tips">
        <source>A new version has been detected, you can upgrade to experience it now.</source>
        <translation>新しいバージョンが見つかりました。今すぐアップグレードしてお試しください。</translation>
    </message>
    <message id="home_no_device_info">
        <source>No device paired</source>
        <translation>ペアリングされたデバイスがありません</translation>
    </message>
    <message id="home_offline">
        <source>Offline</source>
        <translation>オフライン</translation>
    </message>
    <message id="home_online">
        <source>Online</source>
        <translation>オンライン</translation>
    </message>
    <message id="home_pop_about">
        <source>About</source>
        <translation>このアプリについて</translation>
    </message>
    <message id="home_pop_account">
        <source>Account</source>
        <translation>アカウント</translation>
    </message>
    <message id="home_pop_signout">
        <source>Sign out</source>
        <translation>サインアウト</translation>
    </message>
    <message id="home_quad">
        <source>Quad screen</source>
        <translation>4分割画面</translation>
    </message>
    <message id="home_setting">
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message id="localFile_movies">
        <source>Videos</source>
        <translation>ビデオ</translation>
    </message>
    <message id="localFile_picture">
        <source>Photos</source>
        <translation>写真</translation>
    </message>
    <message id="localFile_title">
        <source>Local file</source>
        <translation>ローカルファイル</translation>
    </message>
    <message id="login_agreement_tap_string">
        <source>Terms of Use</source>
        <translation>利用規約</translation>
    </message>
    <message id="login_email">
        <source>Email</source>
        <translation>メールアドレス</translation>
    </message>
    <message id="login_enter_username">
        <source>Enter Username</source>
        <translation>ユーザー名を入力</translation>
    </message>
    <message id="login_password">
        <source>Password</source>
        <translation>パスワード</translation>
    </message>
    <message id="login_phone_country">
        <source>Country/region</source>
        <translation>国/地域</translation>
    </message>
    <message id="login_phone_number">
        <source>Phone number</source>
        <translation>電話番号</translation>
    </message>
    <message id="login_remember">
        <source>remember me</source>
        <translation>サインイン情報を保存</translation>
    </message>
    <message id="login_sign_in">
        <source>Sign in</source>
        <translation>サインイン</translation>
    </message>
    <message id="login_welcome_to_lunmark">
        <source>Welcome to Lunmark</source>
        <translation>Lunmarkへようこそ</translation>
    </message>
    <message id="me_about_privacy_policy">
        <source>Privacy Policy</source>
        <translation>プライバシーポリシー</translation>
    </message>
    <message id="me_about_us_tips">
        <source>Copyright © Lunmark. All rights reserved.</source>
        <translation>Copyright © Lunmark. 無断複写・転載を禁じます。</translation>
    </message>
    <message id="me_enter_password">
        <source>Enter Password</source>
        <translation>パスワードを入力</translation>
    </message>
    <message id="me_select_all">
        <source>Select all</source>
        <translation>すべて選択</translation>
    </message>
    <message id="play_empty">
        <source>Select the camera that you want to view live</source>
        <translation>ライブ表示するカメラを選択してください</translation>
    </message>
    <message id="play_error_offline">
        <source>Camera is offline</source>
        <translation>カメラはオフラインです</translation>
    </message>
    <message id="play_establishing_channel">
        <source>establishing secure channel...</source>
        <translation>安全なチャネルを確立中...</translation>
    </message>
    <message id="play_msg_not_play">
        <source>Please play the video first.</source>
        <translation>先にビデオを再生してください。</translation>
    </message>
    <message id="play_network_interruption">
        <source>reconnect</source>
        <translation>再接続</translation>
    </message>
    <message id="play_preraring">
        <source>preparing to play video...</source>
        <translation>ビデオの再生を準備中...</translation>
    </message>
    <message id="play_title_delete">
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message id="play_title_download">
        <source>Download</source>
        <translation>ダウンロード</translation>
    </message>
    <message id="quadScreen_add_camera">
        <source>Add camera</source>
        <translation>カメラを追加</translation>
    </message>
    <message id="quadScreen_creatGroup">
        <source>Create a group</source>
        <translation>グループを作成</translation>
    </message>
    <message id="quadScreen_creatGroupName">
        <source>Enter group name</source>
        <translation>グループ名を入力</translation>
    </message>
    <message id="quadScreen_delete_group">
        <source>Are you sure to delete the group?</source>
        <translation>このグループを削除しますか？</translation>
    </message>
    <message id="quadScreen_exists">
        <source>Group naming cannot be the same</source>
        <translation>同じグループ名は使用できません</translation>
    </message>
    <message id="quadScreen_group">
        <source>1 Group</source>
        <translation>1 グループ</translation>
    </message>
    <message id="quadScreen_groups">
        <source>%n Groups</source>
        <translation>%n グループ</translation>
    </message>
    <message id="quadScreen_manageGroup">
        <source>Manage group</source>
        <translation>グループを管理</translation>
    </message>
    <message id="quadScreen_remove">
        <source>Are you sure to remove the camera from the current group?</source>
        <translation>このカメラを現在のグループから外しますか？</translation>
    </message>
    <message id="quadScreen_tip_cameras">
        <source>Please select cameras</source>
        <translation>カメラを選択してください</translation>
    </message>
    <message id="quadScreen_tip_name">
        <source>Please enter group name</source>
        <translation>グループ名を入力してください</translation>
    </message>
    <message id="set_off">
        <source>Off</source>
        <translation>オフ</translation>
    </message>
    <message id="set_upgrading">
        <source>Upgrading</source>
        <translation>アップグレード中</translation>
    </message>
    <message id="setting_change">
        <source>Change</source>
        <translation>変更</translation>
    </message>
    <message id="setting_download_location">
        <source>Download location：</source>
        <translation>ダウンロード先：</translation>
    </message>
    <message id="setting_photo">
        <source>Local photo</source>
        <translation>ローカル写真</translation>
    </message>
    <message id="setting_video">
        <source>Local video</source>
        <translation>ローカルビデオ</translation>
    </message>
    <message id="signout_confirm_desc">
        <source>Click Confirm to sign out your account</source>
        <translation>「確認」をクリックするとアカウントからサインアウトします</translation>
    </message>
    <message id="signout_confirm_msg">
        <source>Confirm sign out?</source>
        <translation>サインアウトしますか？</translation>
    </message>
</context>
</TS>
