// Watches windows on an X display for the benchmarks (run by hand, not in CI), printing the
// wall-clock time (seconds since the epoch) of what it sees, one event a line, flushed:
//
//   xwatch map WHICH      "map T" when a top-level window is mapped, then "paint T" at its
//                         first damage (its first painted pixels reaching the window); exits
//   xwatch damage WHICH   waits for such a window, then "damage T" at every damage to it
//                         (every repaint that reaches its pixels) until killed
//
// WHICH is "pid:N" (the window of process N, by _NET_WM_PID), "*" (any window: on a display of
// the benchmark's own) or a part of the window's title.
//
// Needs the X DAMAGE extension (Xvfb has it). Build: cc -O2 xwatch.c -lxcb -lxcb-damage
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static xcb_atom_t pidAtom;

static int titleMatches(xcb_connection_t *c, xcb_window_t w, const char *title)
{
    if (strcmp(title, "*") == 0)
        return 1;
    if (strncmp(title, "pid:", 4) == 0) {
        xcb_get_property_reply_t *r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), NULL);
        int found = r && xcb_get_property_value_length(r) == 4 &&
                    *(const uint32_t *)xcb_get_property_value(r) == (uint32_t)strtoul(title + 4, NULL, 10);
        free(r);
        return found;
    }
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), NULL);
    int found = 0;
    if (r) {
        int length = xcb_get_property_value_length(r);
        char *text = strndup((const char *)xcb_get_property_value(r), (size_t)length);
        found = text && strstr(text, title) != NULL;
        free(text);
        free(r);
    }
    return found;
}

// A mapped child of root with the title, or 0.
static xcb_window_t findWindow(xcb_connection_t *c, xcb_window_t root, const char *title)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), NULL);
    xcb_window_t found = 0;
    if (!tree)
        return 0;
    xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        xcb_get_window_attributes_reply_t *a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), NULL);
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && titleMatches(c, children[i], title))
            found = children[i];
        free(a);
    }
    free(tree);
    return found;
}

int main(int argc, char **argv)
{
    if (argc < 3 || (strcmp(argv[1], "map") != 0 && strcmp(argv[1], "damage") != 0)) {
        fprintf(stderr, "usage: xwatch map|damage TITLE\n");
        return 2;
    }
    const int mapMode = strcmp(argv[1], "map") == 0;
    const char *title = argv[2];
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "xwatch: no display\n");
        return 1;
    }
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen("_NET_WM_PID"), "_NET_WM_PID"), NULL);
    pidAtom = atom ? atom->atom : XCB_NONE;
    free(atom);
    xcb_damage_query_version_reply_t *version =
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL);
    if (!version) {
        fprintf(stderr, "xwatch: no DAMAGE extension\n");
        return 1;
    }
    free(version);
    const xcb_query_extension_reply_t *damageExtension = xcb_get_extension_data(c, &xcb_damage_id);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    xcb_window_t window = findWindow(c, root, title);
    if (window && mapMode) {
        fprintf(stderr, "xwatch: the window is mapped already\n");
        return 1;
    }
    xcb_damage_damage_t damage = 0;
    if (window) {
        damage = xcb_generate_id(c);
        xcb_damage_create(c, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(c);
    }
    xcb_generic_event_t *event;
    while ((event = xcb_wait_for_event(c))) {
        const double t = now();
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY && !window) {
            xcb_window_t mapped = ((xcb_map_notify_event_t *)event)->window;
            if (titleMatches(c, mapped, title)) {
                window = mapped;
                if (mapMode)
                    printf("map %.6f\n", t);
                fflush(stdout);
                damage = xcb_generate_id(c);
                xcb_damage_create(c, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(c);
            }
        } else if (damageExtension && type == damageExtension->first_event + XCB_DAMAGE_NOTIFY && window) {
            // Taking the damage away makes the next paint report again.
            xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
            xcb_flush(c);
            printf("%s %.6f\n", mapMode ? "paint" : "damage", t);
            fflush(stdout);
            if (mapMode) {
                free(event);
                break;
            }
        }
        free(event);
    }
    xcb_disconnect(c);
    return 0;
}
