// libmosquitto, loaded with dlopen at the first use of MQTT, so that a run without a broker
// maps neither it nor the OpenSSL it brings: the library's functions that this program calls,
// as a table. <mosquitto.h> still gives the types and constants.
#pragma once

#include <mosquitto.h>
#include <string>

struct TMosquittoCalls {
    decltype(&mosquitto_lib_init) lib_init;
    decltype(&mosquitto_new) new_client;
    decltype(&mosquitto_destroy) destroy;
    decltype(&mosquitto_connect_callback_set) connect_callback_set;
    decltype(&mosquitto_disconnect_callback_set) disconnect_callback_set;
    decltype(&mosquitto_publish_callback_set) publish_callback_set;
    decltype(&mosquitto_log_callback_set) log_callback_set;
    decltype(&mosquitto_int_option) int_option;
    decltype(&mosquitto_will_set) will_set;
    decltype(&mosquitto_username_pw_set) username_pw_set;
    decltype(&mosquitto_tls_set) tls_set;
    decltype(&mosquitto_tls_opts_set) tls_opts_set;
    decltype(&mosquitto_connect_async) connect_async;
    decltype(&mosquitto_socket) socket;
    decltype(&mosquitto_loop_read) loop_read;
    decltype(&mosquitto_loop_write) loop_write;
    decltype(&mosquitto_loop_misc) loop_misc;
    decltype(&mosquitto_want_write) want_write;
    decltype(&mosquitto_publish) publish;
    decltype(&mosquitto_disconnect) disconnect;
    decltype(&mosquitto_strerror) strerror;
    decltype(&mosquitto_validate_utf8) validate_utf8;
    decltype(&mosquitto_pub_topic_check) pub_topic_check;
};

struct TMosquittoLoad {
    bool loaded = false;
    TMosquittoCalls calls{}; // all set when loaded
    std::string error;       // else: "MQTT needs FILE: " and what the dynamic loader said
};

// libmosquitto.so.1, loaded and initialised (mosquitto_lib_init) at the first call, from any
// thread; every later call gives the same answer. It is never unloaded.
const TMosquittoLoad& Mosquitto();

// One load of the named file without the library's initialisation, kept on success (the test
// loads others).
TMosquittoLoad LoadMosquitto(const char* file);
