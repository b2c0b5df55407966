"""The account manager and its records."""

from PyQt6.QtCore import QSize  # The default size of a head is one.

from manager.widget import SignalTransferItem


class _AccountUnsetType:
    """Marks the user properties of an UpdateAccountRequest as not given."""


_UNSET = _AccountUnsetType()


class CheckLoginStatusRequest(SignalTransferItem):
    """A question about one account, for plugins to pass between their own threads."""

    def __init__(self, account_id):
        super().__init__()
        self.account_id = account_id
