/*
 * Defines the user profile as one X-macro list: TUVO_USER_INFO_FIELDS takes one macro for int
 * fields and one for text fields and applies the matching one to each entry, in the listed order.
 * UserInfo expands the list to declare its members, and UserInfo.cpp expands it again to read
 * them, so an entry added, removed or retyped here changes the member and its parse together. Each
 * entry's name serves both as the C++ member and, stringized in the reader, as the JSON key, so a
 * key that is not a valid identifier cannot be listed. The kind chosen for an entry picks the
 * reader, not how the key looks: cash and total_pay, for example, are read as text.
 */
#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QString>

// The logged-in user's profile, as the login reply's "result" gives it. Members are named after
// their JSON keys and read in this order.
#define TUVO_USER_INFO_FIELDS(INT, TEXT)                                                                     \
    INT(id)                                                                                                  \
    TEXT(phone)                                                                                              \
    TEXT(email)                                                                                              \
    TEXT(name)                                                                                               \
    INT(shareout_times)                                                                                      \
    TEXT(language)                                                                                           \
    TEXT(url)                                                                                                \
    TEXT(link)                                                                                               \
    TEXT(photo)                                                                                              \
    TEXT(avatar)                                                                                             \
    TEXT(signature)                                                                                          \
    TEXT(followed_count)                                                                                     \
    TEXT(last_login_ip)                                                                                      \
    TEXT(last_login_time)                                                                                    \
    INT(create_time)                                                                                         \
    TEXT(create_ip)                                                                                          \
    TEXT(email_key)                                                                                          \
    INT(email_key_time)                                                                                      \
    INT(status)                                                                                              \
    TEXT(background)                                                                                         \
    TEXT(theme)                                                                                              \
    TEXT(homepage)                                                                                           \
    INT(auto_tag)                                                                                            \
    INT(activity_privacy)                                                                                    \
    INT(activity_amount)                                                                                     \
    TEXT(intro)                                                                                              \
    INT(channel)                                                                                             \
    TEXT(redirect)                                                                                           \
    INT(source)                                                                                              \
    INT(tuvo_webtag)                                                                                         \
    INT(famous_status)                                                                                       \
    TEXT(pay_expiry)                                                                                         \
    TEXT(last_pay_time)                                                                                      \
    INT(pay_status)                                                                                          \
    TEXT(total_pay)                                                                                          \
    INT(pay_class)                                                                                           \
    TEXT(cash)                                                                                               \
    INT(coins)                                                                                               \
    TEXT(total_income)                                                                                       \
    TEXT(total_withdrawal)                                                                                   \
    TEXT(city)                                                                                               \
    INT(constellation)                                                                                       \
    TEXT(birthday)                                                                                           \
    INT(last_pay_product)                                                                                    \
    INT(can_send_feed)                                                                                       \
    INT(can_down_img)                                                                                        \
    INT(can_send_feed_img)                                                                                   \
    TEXT(constellation_name)                                                                                 \
    TEXT(pay_class_name)                                                                                     \
    TEXT(is_follow)                                                                                          \
    TEXT(famous_type)                                                                                        \
    TEXT(famous_type_title)                                                                                  \
    TEXT(famous_sub_type_title)                                                                              \
    TEXT(job_title)                                                                                          \
    INT(can_earn_money)                                                                                      \
    INT(bonus_request_status)                                                                                \
    INT(gender)                                                                                              \
    INT(is_first)                                                                                            \
    INT(firstSoundRecord)                                                                                    \
    INT(bindSina)                                                                                            \
    INT(sound_count)

// A plain copyable value with no rule beyond its defaults: until fromJson runs, every int member
// is 0 and every text member is empty. userInfoMgr stores it and hands out whole copies of it.
class UserInfo
{
public:
    // Writes each listed key of value's object into out through the int or text reader, in list
    // order; out must point to a record, since every field is addressed through it. A value that
    // is not an object yields an empty QJsonObject, so every key is then looked up in nothing.
    static void fromJson(const QJsonValue& value, UserInfo* out);

// INT(id), for instance, expands to int id = 0;, so each int member starts at 0.
#define TUVO_USER_INFO_INT_MEMBER(name) int name = 0;
// TEXT(phone), for instance, expands to QString phone;, a default-constructed empty string.
#define TUVO_USER_INFO_TEXT_MEMBER(name) QString name;
    // Expands the list into every member in the listed order; both helper macros are undefined
    // right after, so they do not reach files that include this header.
    TUVO_USER_INFO_FIELDS(TUVO_USER_INFO_INT_MEMBER, TUVO_USER_INFO_TEXT_MEMBER)
#undef TUVO_USER_INFO_INT_MEMBER
#undef TUVO_USER_INFO_TEXT_MEMBER
};

// Registers the type with Qt's meta-type system so a UserInfo can be held in a QVariant; this
// relies on the default constructor, copy and destructor the class gets implicitly.
Q_DECLARE_METATYPE(UserInfo)
