<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="vi">
<context>
    <name></name>
    <message id="alert_all_active">
        <source>All activities</source>
        <translation>Tất cả hoạt động</translation>
    </message>
    <message id="alert_empty_tips">
        <source>No alert</source>
        <translation>Không có cảnh báo</translation>
    </message>
    <message id="alert_go_check">
        <source>Go to check</source>
        <translation>Xem ngay</translation>
    </message>
    <message id="alert_humanoid">
        <source>Human motion</source>
        <translation>Chuyển động người</translation>
    </message>
    <message id="alert_motion_event">
        <source>Motion alert</source>
        <translation>Cảnh báo chuyển động</translation>
    </message>
    <message id="alert_sound_alert">
        <source>Sound alert</source>
        <translation>Cảnh báo âm thanh</translation>
    </message>
    <message id="alert_summary_count">
        <source>%n device(s) recorded alert clips</source>
        <translation>%n (các) clip cảnh báo được ghi lại của thiết bị</translation>
    </message>
    <message id="alert_tamper">
        <source>Anti-removal alert</source>
        <translation>Cảnh báo tháo gỡ</translation>
    </message>
    <message id="alert_visitor_call">
        <source>Visitor call</source>
        <translation>Khách gọi</translation>
    </message>
    <message id="cloud_ai_type_human">
        <source>Person</source>
        <translation>Người</translation>
    </message>
    <message id="cloud_ai_type_package">
        <source>Package</source>
        <translation>Bưu kiện</translation>
    </message>
    <message id="cloud_ai_type_pet">
        <source>Pet</source>
        <translation>Thú cưng</translation>
    </message>
    <message id="cloud_ai_type_vehicle">
        <source>Vehicle</source>
        <translation>Phương tiện</translation>
    </message>
    <message id="common_cancel">
        <source>Cancel</source>
        <translation>Hủy</translation>
    </message>
    <message id="common_confirm">
        <source>Confirm</source>
        <translation>Xác nhận</translation>
    </message>
    <message id="common_continue">
        <source>Continue</source>
        <translation>Tiếp tục</translation>
    </message>
    <message id="common_deleted">
        <source>Deleted</source>
        <translation>Đã xóa</translation>
    </message>
    <message id="common_done">
        <source>Done</source>
        <translation>Xong</translation>
    </message>
    <message id="common_error">
        <source>Error</source>
        <translation>Lỗi</translation>
    </message>
    <message id="common_ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="common_refresh">
        <source>Refresh</source>
        <translation>Làm mới</translation>
    </message>
    <message id="common_tips">
        <source>Tips</source>
        <translation>Thông báo</translation>
    </message>
    <message id="common_today">
        <source>Today</source>
        <translation>Hôm nay</translation>
    </message>
    <message id="countDown_haveStopped">
        <source>Have stopped</source>
        <translation>Đã dừng</translation>
    </message>
    <message id="countDown_msg">
        <source>Through the Internet, it allow to 
 view live video for up to 10 minutes
 each time.
 Click "Continue" to continue viewing.</source>
        <translation>Qua Internet, bạn có thể xem
video trực tiếp tối đa 10 phút
mỗi lần.
Nhấp "Tiếp tục" để xem tiếp.</translation>
    </message>
    <message id="countDown_stopAfter">
        <source>Stop after %ns</source>
        <translation>Dừng sau %ns</translation>
    </message>
    <message id="dialog_new_version_1">
        <source>New Version</source>
        <translation>Phiên bản mới</translation>
    </message>
    <message id="home_alert">
        <source>Alert</source>
        <translation>Cảnh báo</translation>
    </message>
    <message id="home_camera">
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message id="home_connecting">
        <source>Connecting...</source>
        <translation>Đang kết nối...</translation>
    </message>
    <message id="home_deleted_by_owner">
        <source>Camera is deleted by owner</source>
        <translation>Camera đã bị chủ sở hữu xóa</translation>
    </message>
    <message id="home_device_num">
        <source>%n devices</source>
        <translation>%n thiết bị</translation>
    </message>
    <message id="home_devices">
        <source>Devices</source>
        <translation>Thiết bị</translation>
    </message>
    <message id="home_force_tips">
        <source>A new version has been detected, you can upgrade to experience it now.</source>
        <translation>Đã có phiên bản mới, bạn có thể nâng cấp để trải nghiệm ngay.</translation>
    </message>
    <message id="home_no_device_info">
        <source>No device paired</source>
        <translation>Chưa ghép nối thiết bị</translation>
    </message>
    <message id="home_offline">
        <source>Offline</source>
        <translation>Ngoại tuyến</translation>
    </message>
    <message id="home_online">
        <source>Online</source>
        <translation>Trực tuyến</translation>
    </message>
    <message id="home_pop_about">
        <source>About</source>
        <translation>Giới thiệu</translation>
    </message>
    <message id="home_pop_account">
        <source>Account</source>
        <translation>Tài khoản</translation>
    </message>
    <message id="home_pop_signout">
        <source>Sign out</source>
        <translation>Đăng xuất</translation>
    </message>
    <message id="home_quad">
        <source>Quad screen</source>
        <translation>Màn hình 4 ô</translation>
    </message>
    <message id="home_setting">
        <source>Settings</source>
        <translation>Cài đặt</translation>
    </message>
    <message id="localFile_movies">
        <source>Videos</source>
        <translation>Video</translation>
    </message>
    <message id="localFile_picture">
        <source>Photos</source>
        <translation>Ảnh</translation>
    </message>
    <message id="localFile_title">
        <source>Local file</source>
        <translation>Tệp cục bộ</translation>
    </message>
    <message id="login_agreement_tap_string">
        <source>Terms of Use</source>
        <translation>Điều khoản sử dụng</translation>
    </message>
    <message id="login_email">
        <source>Email</source>
        <translation>Email</translation>
    </message>
    <message id="login_enter_username">
        <source>Enter Username</source>
        <translation>Nhập tên người dùng</translation>
    </message>
    <message id="login_password">
        <source>Password</source>
        <translation>Mật khẩu</translation>
    </message>
    <message id="login_phone_country">
        <source>Country/region</source>
        <translation>Quốc gia/khu vực</translation>
    </message>
    <message id="login_phone_number">
        <source>Phone number</source>
        <translation>Số điện thoại</translation>
    </message>
    <message id="login_remember">
        <source>remember me</source>
        <translation>Ghi nhớ đăng nhập</translation>
    </message>
    <message id="login_sign_in">
        <source>Sign in</source>
        <translation>Đăng nhập</translation>
    </message>
    <message id="login_welcome_to_lunmark">
        <source>Welcome to Lunmark</source>
        <translation>Chào mừng đến với Lunmark</translation>
    </message>
    <message id="me_about_privacy_policy">
        <source>Privacy Policy</source>
        <translation>Chính sách quyền riêng tư</translation>
    </message>
    <message id="me_about_us_tips">
        <source>Copyright © Lunmark. All rights reserved.</source>
        <translation>Bản quyền © Lunmark. Mọi quyền được bảo lưu.</translation>
    </message>
    <message id="me_enter_password">
        <source>Enter Password</source>
        <translation>Nhập mật khẩu</translation>
    </message>
    <message id="me_select_all">
        <source>Select all</source>
        <translation>Chọn tất cả</translation>
    </message>
    <message id="play_empty">
        <source>Select the camera that you want to view live</source>
        <translation>Chọn camera bạn muốn xem trực tiếp</translation>
    </message>
    <message id="play_error_offline">
        <source>Camera is offline</source>
        <translation>Camera đang ngoại tuyến</translation>
    </message>
    <message id="play_establishing_channel">
        <source>establishing secure channel...</source>
        <translation>Đang thiết lập kênh bảo mật...</translation>
    </message>
    <message id="play_msg_not_play">
        <source>Please play the video first.</source>
        <translation>Vui lòng phát video trước.</translation>
    </message>
    <message id="play_network_interruption">
        <source>reconnect</source>
        <translation>Kết nối lại</translation>
    </message>
    <message id="play_preraring">
        <source>preparing to play video...</source>
        <translation>Đang chuẩn bị phát video...</translation>
    </message>
    <message id="play_title_delete">
        <source>Delete</source>
        <translation>Xóa</translation>
    </message>
    <message id="play_title_download">
        <source>Download</source>
        <translation>Tải xuống</translation>
    </message>
    <message id="quadScreen_add_camera">
        <source>Add camera</source>
        <translation>Thêm camera</translation>
    </message>
    <message id="quadScreen_creatGroup">
        <source>Create a group</source>
        <translation>Tạo nhóm</translation>
    </message>
    <message id="quadScreen_creatGroupName">
        <source>Enter group name</source>
        <translation>Nhập tên nhóm</translation>
    </message>
    <message id="quadScreen_delete_group">
        <source>Are you sure to delete the group?</source>
        <translation>Bạn có chắc muốn xóa nhóm này?</translation>
    </message>
    <message id="quadScreen_exists">
        <source>Group naming cannot be the same</source>
        <translation>Tên nhóm không được trùng nhau</translation>
    </message>
    <message id="quadScreen_group">
        <source>1 Group</source>
        <translation>1 Nhóm</translation>
    </message>
    <message id="quadScreen_groups">
        <source>%n Groups</source>
        <translation>%n Nhóm</translation>
    </message>
    <message id="quadScreen_manageGroup">
        <source>Manage group</source>
        <translation>Quản lý nhóm</translation>
    </message>
    <message id="quadScreen_remove">
        <source>Are you sure to remove the camera from the current group?</source>
        <translation>Bạn có chắc muốn xóa camera khỏi nhóm hiện tại?</translation>
    </message>
    <message id="quadScreen_tip_cameras">
        <source>Please select cameras</source>
        <translation>Vui lòng chọn camera</translation>
    </message>
    <message id="quadScreen_tip_name">
        <source>Please enter group name</source>
        <translation>Vui lòng nhập tên nhóm</translation>
    </message>
    <message id="set_off">
        <source>Off</source>
        <translation>Tắt</translation>
    </message>
    <message id="set_upgrading">
        <source>Upgrading</source>
        <translation>Đang nâng cấp</translation>
    </message>
    <message id="setting_change">
        <source>Change</source>
        <translation>Thay đổi</translation>
    </message>
    <message id="setting_download_location">
        <source>Download location：</source>
        <translation>Vị trí tải xuống:</translation>
    </message>
    <message id="setting_photo">
        <source>Local photo</source>
        <translation>Ảnh cục bộ</translation>
    </message>
    <message id="setting_video">
        <source>Local video</source>
        <translation>Video cục bộ</translation>
    </message>
    <message id="signout_confirm_desc">
        <source>Click Confirm to sign out your account</source>
        <translation>Nhấp Xác nhận để đăng xuất khỏi tài khoản</translation>
    </message>
    <message id="signout_confirm_msg">
        <source>Confirm sign out?</source>
        <translation>Xác nhận đăng xuất?</translation>
    </message>
</context>
</TS>
