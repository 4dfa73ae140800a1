'''NetworkManager as the WLAN provider's tests meet it: python-dbusmock's
NetworkManager template, plus what it lacks and the provider uses.

- Settings.AddConnection2 and Settings.Connection.Update2 (Update2
  replaces a connection's settings whole, as NetworkManager does).
- Secrets as NetworkManager keeps them: GetSettings leaves them out,
  GetSecrets(setting) hands them back.
- Test switches on the mock interface: RefuseWrites, RefuseDelete(path),
  StallWrites(seconds), SetActiveAccessPoint(device, access point),
  UnplugDevice(device).
'''
import time

import dbus
import dbusmock
from dbusmock import MOCK_IFACE
from dbusmock.templates import networkmanager as base
# The template's own mock calls (AddWiFiDevice, AddAccessPoint, ...) are
# offered only when they are names of this module.
from dbusmock.templates.networkmanager import *  # noqa: F401,F403 pylint: disable=wildcard-import,unused-wildcard-import

BUS_NAME = base.BUS_NAME
MAIN_OBJ = base.MAIN_OBJ
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

SETTINGS_OBJ = base.SETTINGS_OBJ
SETTINGS_IFACE = base.SETTINGS_IFACE
CSETTINGS_IFACE = base.CSETTINGS_IFACE
WIRELESS_DEVICE_IFACE = base.WIRELESS_DEVICE_IFACE

SECRET_KEYS = {
    '802-1x': {'password', 'password-raw', 'private-key-password', 'phase2-private-key-password', 'pin'},
    '802-11-wireless-security': {'psk', 'wep-key0', 'wep-key1', 'wep-key2', 'wep-key3', 'leap-password'},
}
PERMISSION_DENIED = 'org.freedesktop.NetworkManager.Settings.PermissionDenied'

switches = {'refuse_writes': False, 'refused_deletes': set(), 'stall': 0.0}


def check_write(path=None):
    if switches['stall']:
        time.sleep(switches['stall'])
    if switches['refuse_writes'] or path in switches['refused_deletes']:
        raise dbus.exceptions.DBusException('Insufficient privileges', name=PERMISSION_DENIED)


def without_secrets(settings):
    return {name: {key: value for key, value in values.items() if key not in SECRET_KEYS.get(name, ())}
            for name, values in settings.items()}


def load(mock, parameters):
    # A version that has every call libnm may use.
    base.load(mock, {'Version': '1.42.4', **parameters})
    settings = dbusmock.get_object(SETTINGS_OBJ)
    settings.add_connection2 = add_connection2
    settings.AddMethods(SETTINGS_IFACE, [
        ('AddConnection2', 'a{sa{sv}}ua{sv}', 'oa{sv}', 'ret = self.add_connection2(self, args[0])'),
        ('AddConnection', 'a{sa{sv}}', 'o', 'ret = self.add_connection2(self, args[0])[0]'),
    ])


def add_connection2(settings_obj, connection_settings):
    check_write()
    connections = settings_obj.Get(SETTINGS_IFACE, 'Connections')
    count = 0
    while dbus.ObjectPath(f'{SETTINGS_OBJ}/{count}') in connections:
        count += 1
    path = f'{SETTINGS_OBJ}/{count}'
    main = dbusmock.get_object(MAIN_OBJ)
    main.AddObject(path, CSETTINGS_IFACE, {'Unsaved': False, 'Flags': dbus.UInt32(0), 'Filename': ''}, [
        ('GetSettings', '', 'a{sa{sv}}', 'ret = self.without_secrets(self.settings)'),
        ('GetSecrets', 's', 'a{sa{sv}}', 'ret = self.secrets_of(self, args[0])'),
        ('Update2', 'a{sa{sv}}ua{sv}', 'a{sv}', 'ret = self.update2(self, args[0])'),
        ('Update', 'a{sa{sv}}', '', 'self.update2(self, args[0])'),
        ('Delete', '', '', 'self.delete(self)'),
    ])
    connection = dbusmock.get_object(path)
    connection.settings = connection_settings
    connection.path = path
    connection.without_secrets = without_secrets
    connection.secrets_of = secrets_of
    connection.update2 = update2
    connection.delete = delete
    main.object_manager_emit_added(path)
    connections.append(dbus.ObjectPath(path))
    settings_obj.Set(SETTINGS_IFACE, 'Connections', connections)
    settings_obj.EmitSignal(SETTINGS_IFACE, 'NewConnection', 'o', [path])
    return (dbus.ObjectPath(path), dbus.Dictionary({}, signature='sv'))


def secrets_of(connection, setting):
    values = connection.settings.get(setting, {})
    secrets = {key: value for key, value in values.items() if key in SECRET_KEYS.get(setting, ())}
    return {setting: dbus.Dictionary(secrets, signature='sv')}


def update2(connection, settings):
    check_write()
    connection.settings = settings
    connection.EmitSignal(CSETTINGS_IFACE, 'Updated', '', [])
    return dbus.Dictionary({}, signature='sv')


def delete(connection):
    check_write(connection.path)
    settings_obj = dbusmock.get_object(SETTINGS_OBJ)
    connections = settings_obj.Get(SETTINGS_IFACE, 'Connections')
    connections.remove(dbus.ObjectPath(connection.path))
    settings_obj.Set(SETTINGS_IFACE, 'Connections', connections)
    settings_obj.EmitSignal(SETTINGS_IFACE, 'ConnectionRemoved', 'o', [connection.path])
    connection.EmitSignal(CSETTINGS_IFACE, 'Removed', '', [])
    main = dbusmock.get_object(MAIN_OBJ)
    main.object_manager_emit_removed(connection.path)
    main.RemoveObject(connection.path)


@dbus.service.method(MOCK_IFACE, in_signature='b', out_signature='')
def RefuseWrites(_self, refuse):
    switches['refuse_writes'] = bool(refuse)


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='')
def RefuseDelete(_self, path):
    switches['refused_deletes'].add(str(path))


@dbus.service.method(MOCK_IFACE, in_signature='d', out_signature='')
def StallWrites(_self, seconds):
    switches['stall'] = float(seconds)


@dbus.service.method(MOCK_IFACE, in_signature='oo', out_signature='')
def SetActiveAccessPoint(_self, device_path, access_point_path):
    device = dbusmock.get_object(device_path)
    if 'ActiveAccessPoint' not in device.props[WIRELESS_DEVICE_IFACE]:
        device.AddProperty(WIRELESS_DEVICE_IFACE, 'ActiveAccessPoint', dbus.ObjectPath('/'))
    device.Set(WIRELESS_DEVICE_IFACE, 'ActiveAccessPoint', dbus.ObjectPath(access_point_path))


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='')
def UnplugDevice(_self, device_path):
    manager = dbusmock.get_object(base.MANAGER_OBJ)
    devices = manager.Get(base.MANAGER_IFACE, 'Devices')
    devices.remove(dbus.ObjectPath(device_path))
    manager.Set(base.MANAGER_IFACE, 'Devices', devices)
    manager.EmitSignal(base.MANAGER_IFACE, 'DeviceRemoved', 'o', [device_path])
    main = dbusmock.get_object(MAIN_OBJ)
    main.object_manager_emit_removed(device_path)
    main.RemoveObject(device_path)
