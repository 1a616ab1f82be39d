/*
 * Loads the MQTT client library at run time and fills a table of function pointers. LoadMosquitto
 * gives either a full table with loaded set, or an empty one with the reason in error. Mosquitto
 * does this once for the process and initialises the library before it hands the table out. After
 * a successful load the library stays open, since the pointers lead into it.
 */
#include "mqtt/MosquittoLibrary.h"

#include <dlfcn.h>

namespace {

// Keeps only the first failure in missing, so the error stays short when several functions are
// absent; a slot not found is left null.
template <class F> void Take(void* library, const char* name, F& slot, std::string& missing) {
    slot = reinterpret_cast<F>(::dlsym(library, name));
    if (!slot && missing.empty()) {
        const char* why = ::dlerror();
        missing = why ? why : std::string(name) + " is missing";
    }
}

} // namespace

TMosquittoLoad LoadMosquitto(const char* file) {
    TMosquittoLoad load;
    const std::string needs = std::string("MQTT needs ") + file + ": ";
    // RTLD_NOW makes an unresolved function fail here rather than at a later call; RTLD_LOCAL
    // keeps the library's names from resolving symbols of libraries loaded later.
    void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        load.error = needs + (why ? why : "it cannot be loaded");
        return load;
    }
    TMosquittoCalls& c = load.calls;
    std::string missing;
    Take(library, "mosquitto_lib_init", c.lib_init, missing);
    Take(library, "mosquitto_new", c.new_client, missing);
    Take(library, "mosquitto_destroy", c.destroy, missing);
    Take(library, "mosquitto_connect_callback_set", c.connect_callback_set, missing);
    Take(library, "mosquitto_disconnect_callback_set", c.disconnect_callback_set, missing);
    Take(library, "mosquitto_publish_callback_set", c.publish_callback_set, missing);
    Take(library, "mosquitto_log_callback_set", c.log_callback_set, missing);
    Take(library, "mosquitto_int_option", c.int_option, missing);
    Take(library, "mosquitto_will_set", c.will_set, missing);
    Take(library, "mosquitto_username_pw_set", c.username_pw_set, missing);
    Take(library, "mosquitto_tls_set", c.tls_set, missing);
    Take(library, "mosquitto_tls_opts_set", c.tls_opts_set, missing);
    Take(library, "mosquitto_connect_async", c.connect_async, missing);
    Take(library, "mosquitto_socket", c.socket, missing);
    Take(library, "mosquitto_loop_read", c.loop_read, missing);
    Take(library, "mosquitto_loop_write", c.loop_write, missing);
    Take(library, "mosquitto_loop_misc", c.loop_misc, missing);
    Take(library, "mosquitto_want_write", c.want_write, missing);
    Take(library, "mosquitto_publish", c.publish, missing);
    Take(library, "mosquitto_disconnect", c.disconnect, missing);
    Take(library, "mosquitto_strerror", c.strerror, missing);
    Take(library, "mosquitto_validate_utf8", c.validate_utf8, missing);
    Take(library, "mosquitto_pub_topic_check", c.pub_topic_check, missing);
    if (!missing.empty()) {
        ::dlclose(library);
        // The slots found so far point into the library just closed.
        load.calls = TMosquittoCalls{};
        load.error = needs + missing;
        return load;
    }
    load.loaded = true;
    return load;
}

const TMosquittoLoad& Mosquitto() {
    // Runs once even when threads call together; a failed load is kept too, so later calls do not
    // try again.
    static const TMosquittoLoad load = [] {
        TMosquittoLoad l = LoadMosquitto("libmosquitto.so.1");
        if (l.loaded)
            l.calls.lib_init();
        return l;
    }();
    return load;
}
