<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="th">
<context>
    <name></name>
    <message id="alert_all_active">
        <source>All activities</source>
        <translation>กิจกรรมทั้งหมด</translation>
    </message>
    <message id="alert_empty_tips">
        <source>No alert</source>
        <translation>ไม่มีการแจ้งเตือน</translation>
    </message>
    <message id="alert_go_check">
        <source>Go to check</source>
        <translation>ไปดู</translation>
    </message>
    <message id="alert_humanoid">
        <source>Human motion</source>
        <translation>การเคลื่อนไหวของคน</translation>
    </message>
    <message id="alert_motion_event">
        <source>Motion alert</source>
        <translation>แจ้งเตือนการเคลื่อนไหว</translation>
    </message>
    <message id="alert_sound_alert">
        <source>Sound alert</source>
        <translation>แจ้งเตือนเสียง</translation>
    </message>
    <message id="alert_summary_count">
        <source>%n device(s) recorded alert clips</source>
        <translation>%n อุปกรณ์บันทึกคลิปแจ้งเตือน</translation>
    </message>
    <message id="alert_tamper">
        <source>Anti-removal alert</source>
        <translation>แจ้งเตือนการถอดอุปกรณ์</translation>
    </message>
    <message id="alert_visitor_call">
        <source>Visitor call</source>
        <translation>ผู้มาเยือนเรียก</translation>
    </message>
    <message id="cloud_ai_type_human">
        <source>Person</source>
        <translation>บุคคล</translation>
    </message>
    <message id="cloud_ai_type_package">
        <source>Package</source>
        <translation>พัสดุ</translation>
    </message>
    <message id="cloud_ai_type_pet">
        <source>Pet</source>
        <translation>สัตว์เลี้ยง</translation>
    </message>
    <message id="cloud_ai_type_vehicle">
        <source>Vehicle</source>
        <translation>ยานพาหนะ</translation>
    </message>
    <message id="common_cancel">
        <source>Cancel</source>
        <translation>ยกเลิก</translation>
    </message>
    <message id="common_confirm">
        <source>Confirm</source>
        <translation>ยืนยัน</translation>
    </message>
    <message id="common_continue">
        <source>Continue</source>
        <translation>ดำเนินการต่อ</translation>
    </message>
    <message id="common_deleted">
        <source>Deleted</source>
        <translation>ลบแล้ว</translation>
    </message>
    <message id="common_done">
        <source>Done</source>
        <translation>เสร็จสิ้น</translation>
    </message>
    <message id="common_error">
        <source>Error</source>
        <translation>ข้อผิดพลาด</translation>
    </message>
    <message id="common_ok">
        <source>OK</source>
        <translation>ตกลง</translation>
    </message>
    <message id="common_refresh">
        <source>Refresh</source>
        <translation>รีเฟรช</translation>
    </message>
    <message id="common_tips">
        <source>Tips</source>
        <translation>คำแนะนำ</translation>
    </message>
    <message id="common_today">
        <source>Today</source>
        <translation>วันนี้</translation>
    </message>
    <message id="countDown_haveStopped">
        <source>Have stopped</source>
        <translation>หยุดแล้ว</translation>
    </message>
    <message id="countDown_msg">
        <source>Through the Internet, it allow to 
 view live video for up to 10 minutes
 each time.
 Click "Continue" to continue viewing.</source>
        <translation>ผ่านอินเทอร์เน็ต คุณสามารถดู
วิดีโอสดได้สูงสุด 10 นาที
ต่อครั้ง
คลิก "ดำเนินการต่อ" เพื่อดูต่อ</translation>
    </message>
    <message id="countDown_stopAfter">
        <source>Stop after %ns</source>
        <translation>หยุดใน %n วินาที</translation>
    </message>
    <message id="dialog_new_version_1">
        <source>New Version</source>
        <translation>เวอร์ชันใหม่</translation>
    </message>
    <message id="home_alert">
        <source>Alert</source>
        <translation>การแจ้งเตือน</translation>
    </message>
    <message id="home_camera">
        <source>Camera</source>
        <translation>กล้อง</translation>
    </message>
    <message id="home_connecting">
        <source>Connecting...</source>
        <translation>กำลังเชื่อมต่อ...</translation>
    </message>
    <message id="home_deleted_by_owner">
        <source>Camera is deleted by owner</source>
        <translation>เจ้าของลบกล้องนี้แล้ว</translation>
    </message>
    <message id="home_device_num">
        <source>%n devices</source>
        <translation>%n อุปกรณ์</translation>
    </message>
    <message id="home_devices">
        <source>Devices</source>
        <translation>อุปกรณ์</translation>
    </message>
    <message id="home_force_tips">
        <source>A new version has been detected, you can upgrade to experience it now.</source>
        <translation>พบเวอร์ชันใหม่ อัปเกรดตอนนี้เพื่อใช้งานได้เลย</translation>
    </message>
    <message id="home_no_device_info">
        <source>No device paired</source>
        <translation>ไม่มีอุปกรณ์ที่จับคู่</translation>
    </message>
    <message id="home_offline">
        <source>Offline</source>
        <translation>ออฟไลน์</translation>
    </message>
    <message id="home_online">
        <source>Online</source>
        <translation>ออนไลน์</translation>
    </message>
    <message id="home_pop_about">
        <source>About</source>
        <translation>เกี่ยวกับ</translation>
    </message>
    <message id="home_pop_account">
        <source>Account</source>
        <translation>บัญชี</translation>
    </message>
    <message id="home_pop_signout">
        <source>Sign out</source>
        <translation>ออกจากระบบ</translation>
    </message>
    <message id="home_quad">
        <source>Quad screen</source>
        <translation>หน้าจอ 4 ช่อง</translation>
    </message>
    <message id="home_setting">
        <source>Settings</source>
        <translation>การตั้งค่า</translation>
    </message>
    <message id="localFile_movies">
        <source>Videos</source>
        <translation>วิดีโอ</translation>
    </message>
    <message id="localFile_picture">
        <source>Photos</source>
        <translation>รูปภาพ</translation>
    </message>
    <message id="localFile_title">
        <source>Local file</source>
        <translation>ไฟล์ในเครื่อง</translation>
    </message>
    <message id="login_agreement_tap_string">
        <source>Terms of Use</source>
        <translation>ข้อกำหนดการใช้งาน</translation>
    </message>
    <message id="login_email">
        <source>Email</source>
        <translation>อีเมล</translation>
    </message>
    <message id="login_enter_username">
        <source>Enter Username</source>
        <translation>ป้อนชื่อผู้ใช้</translation>
    </message>
    <message id="login_password">
        <source>Password</source>
        <translation>รหัสผ่าน</translation>
    </message>
    <message id="login_phone_country">
        <source>Country/region</source>
        <translation>ประเทศ/ภูมิภาค</translation>
    </message>
    <message id="login_phone_number">
        <source>Phone number</source>
        <translation>หมายเลขโทรศัพท์</translation>
    </message>
    <message id="login_remember">
        <source>remember me</source>
        <translation>จดจำฉัน</translation>
    </message>
    <message id="login_sign_in">
        <source>Sign in</source>
        <translation>เข้าสู่ระบบ</translation>
    </message>
    <message id="login_welcome_to_lunmark">
        <source>Welcome to Lunmark</source>
        <translation>ยินดีต้อนรับสู่ Lunmark</translation>
    </message>
    <message id="me_about_privacy_policy">
        <source>Privacy Policy</source>
        <translation>นโยบายความเป็นส่วนตัว</translation>
    </message>
    <message id="me_about_us_tips">
        <source>Copyright © Lunmark. All rights reserved.</source>
        <translation>ลิขสิทธิ์ © Lunmark สงวนลิขสิทธิ์</translation>
    </message>
    <message id="me_enter_password">
        <source>Enter Password</source>
        <translation>ป้อนรหัสผ่าน</translation>
    </message>
    <message id="me_select_all">
        <source>Select all</source>
        <translation>เลือกทั้งหมด</translation>
    </message>
    <message id="play_empty">
        <source>Select the camera that you want to view live</source>
        <translation>เลือกกล้องที่ต้องการดูสด</translation>
    </message>
    <message id="play_error_offline">
        <source>Camera is offline</source>
        <translation>กล้องออฟไลน์</translation>
    </message>
    <message id="play_establishing_channel">
        <source>establishing secure channel...</source>
        <translation>กำลังสร้างช่องทางที่ปลอดภัย...</translation>
    </message>
    <message id="play_msg_not_play">
        <source>Please play the video first.</source>
        <translation>โปรดเล่นวิดีโอก่อน</translation>
    </message>
    <message id="play_network_interruption">
        <source>reconnect</source>
        <translation>เชื่อมต่อใหม่</translation>
    </message>
    <message id="play_preraring">
        <source>preparing to play video...</source>
        <translation>กำลังเตรียมเล่นวิดีโอ...</translation>
    </message>
    <message id="play_title_delete">
        <source>Delete</source>
        <translation>ลบ</translation>
    </message>
    <message id="play_title_download">
        <source>Download</source>
        <translation>ดาวน์โหลด</translation>
    </message>
    <message id="quadScreen_add_camera">
        <source>Add camera</source>
        <translation>เพิ่มกล้อง</translation>
    </message>
    <message id="quadScreen_creatGroup">
        <source>Create a group</source>
        <translation>สร้างกลุ่ม</translation>
    </message>
    <message id="quadScreen_creatGroupName">
        <source>Enter group name</source>
        <translation>ป้อนชื่อกลุ่ม</translation>
    </message>
    <message id="quadScreen_delete_group">
        <source>Are you sure to delete the group?</source>
        <translation>ต้องการลบกลุ่มนี้ใช่หรือไม่</translation>
    </message>
    <message id="quadScreen_exists">
        <source>Group naming cannot be the same</source>
        <translation>ชื่อกลุ่มซ้ำกันไม่ได้</translation>
    </message>
    <message id="quadScreen_group">
        <source>1 Group</source>
        <translation>1 กลุ่ม</translation>
    </message>
    <message id="quadScreen_groups">
        <source>%n Groups</source>
        <translation>%n กลุ่ม</translation>
    </message>
    <message id="quadScreen_manageGroup">
        <source>Manage group</source>
        <translation>จัดการกลุ่ม</translation>
    </message>
    <message id="quadScreen_remove">
        <source>Are you sure to remove the camera from the current group?</source>
        <translation>ต้องการนำกล้องออกจากกลุ่มปัจจุบันใช่หรือไม่</translation>
    </message>
    <message id="quadScreen_tip_cameras">
        <source>Please select cameras</source>
        <translation>โปรดเลือกกล้อง</translation>
    </message>
    <message id="quadScreen_tip_name">
        <source>Please enter group name</source>
        <translation>โปรดป้อนชื่อกลุ่ม</translation>
    </message>
    <message id="set_off">
        <source>Off</source>
        <translation>ปิด</translation>
    </message>
    <message id="set_upgrading">
        <source>Upgrading</source>
        <translation>กำลังอัปเกรด</translation>
    </message>
    <message id="setting_change">
        <source>Change</source>
        <translation>เปลี่ยน</translation>
    </message>
    <message id="setting_download_location">
        <source>Download location：</source>
        <translation>ตำแหน่งดาวน์โหลด:</translation>
    </message>
    <message id="setting_photo">
        <source>Local photo</source>
        <translation>รูปภาพในเครื่อง</translation>
    </message>
    <message id="setting_video">
        <source>Local video</source>
        <translation>วิดีโอในเครื่อง</translation>
    </message>
    <message id="signout_confirm_desc">
        <source>Click Confirm to sign out your account</source>
        <translation>คลิกยืนยันเพื่อออกจากระบบบัญชีของคุณ</translation>
    </message>
    <message id="signout_confirm_msg">
        <source>Confirm sign out?</source>
        <translation>ยืนยันการออกจากระบบ?</translation>
    </message>
</context>
</TS>
