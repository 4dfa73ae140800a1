'''polkitd whose administrator closes every dialog

python-dbusmock's polkitd, except that a question that may ask an
administrator (the flag AllowUserInteraction) and is not allowed ends as a
closed dialog does: not authorised, with the detail polkit.dismissed.
'''
import dbus

from dbusmock.templates.polkitd import BUS_NAME, MAIN_OBJ, MAIN_IFACE, SYSTEM_BUS, load, SetAllowed  # noqa: F401

ALLOW_USER_INTERACTION = 1


@dbus.service.method(MAIN_IFACE, in_signature='(sa{sv})sa{ss}us', out_signature='(bba{ss})')
def CheckAuthorization(self, _subject, action_id, _details, flags, _cancellation_id):
    if action_id in self.allowed:
        return (True, False, {})
    if flags & ALLOW_USER_INTERACTION:
        return (False, False, {'polkit.dismissed': 'true'})
    return (False, False, {})
