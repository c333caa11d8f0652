/* exported init */
// For the tests: org.hakarin.ShellWindows on the session bus answers Windows() with the
// windows the shell shows, as JSON: each one's title, frame rectangle, window type and
// whether it has the keyboard focus.
const { Gio } = imports.gi;

const IFACE = `<node>
  <interface name="org.hakarin.ShellWindows">
    <method name="Windows"><arg type="s" name="json" direction="out"/></method>
  </interface>
</node>`;

class ShellWindows {
    enable() {
        this._impl = Gio.DBusExportedObject.wrapJSObject(IFACE, this);
        this._impl.export(Gio.DBus.session, '/org/hakarin/ShellWindows');
        this._name = Gio.bus_own_name(Gio.BusType.SESSION, 'org.hakarin.ShellWindows',
            Gio.BusNameOwnerFlags.NONE, null, null, null);
    }

    disable() {
        Gio.bus_unown_name(this._name);
        this._impl.unexport();
        this._impl = null;
    }

    Windows() {
        const focus = global.display.get_focus_window();
        return JSON.stringify(global.get_window_actors().map(actor => {
            const w = actor.get_meta_window();
            const r = w.get_frame_rect();
            return {
                title: w.get_title(), x: r.x, y: r.y, width: r.width, height: r.height,
                type: w.get_window_type(), focus: w === focus,
            };
        }));
    }
}

function init() {
    return new ShellWindows();
}
