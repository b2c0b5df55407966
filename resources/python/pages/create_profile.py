"""How a plugin's own threads fill, empty and read the page's lists: by requests that the GUI thread carries out."""

from collections.abc import Callable, Mapping
from contextlib import nullcontext
from dataclasses import dataclass

from PyQt6.QtCore import QObject, QSignalBlocker, Qt, pyqtSignal
from PyQt6.QtWidgets import QComboBox, QListWidget, QListWidgetItem

from manager.widget import SignalTransferItem


@dataclass
class UpdateListRequest:
    target_list: QListWidget | QComboBox
    items: list
    clean: bool = True
    current_index: int | None = None
    custom_handler: Callable | None = None  # Takes the request, and adds the entries itself.
    block_signals: bool = False
    complete_callback: Callable | None = None


class GetSelectedItem(SignalTransferItem):
    """Is answered with the id that the current entry carries, or with None."""

    def __init__(self, target_list):
        super().__init__()
        self.target_list = target_list


class DisplayListItem(QListWidgetItem):
    """A row that carries an id where the page looks for it."""

    def __init__(self, parent=None, display_text=None, raw_value=None):
        super().__init__(parent)
        self.display_text = display_text
        self.raw_value = raw_value
        self.setText(display_text)

    @property
    def raw_value(self):
        return self.data(Qt.ItemDataRole.UserRole)

    @raw_value.setter
    def raw_value(self, value):
        self.setData(Qt.ItemDataRole.UserRole, value)


def _make_version_row(target, row, display_text, raw_value):
    if row < target.count():
        target.insertItem(row, DisplayListItem(None, display_text, raw_value))
    else:
        DisplayListItem(target, display_text, raw_value)


class PageSignal(QObject):
    """Any thread may emit these. The page's operation of the same name then runs on the GUI thread."""

    update_list = pyqtSignal(object)
    clean_list = pyqtSignal(object)
    get_selected_item = pyqtSignal(object)

    def __init__(self, page):
        super().__init__(page)
        self.update_list.connect(page.update_list)
        self.clean_list.connect(page.clean_list)
        self.get_selected_item.connect(page.get_selected_item)


def _signals_of(page):
    return page.findChild(PageSignal) or PageSignal(page)


def _require_list(target, message="Target list is not a QListWidget or QComboBox"):
    if not isinstance(target, (QListWidget, QComboBox)):
        raise TypeError(message)
    return target


def _add_entries(page, request):
    if request.custom_handler:
        request.custom_handler(request)
    elif isinstance(request.target_list, QComboBox):
        page.add_dropdown_items(request.target_list, request.items)
    else:
        request.target_list.addItems(request.items)


def _select(page, target, index):
    if not 0 <= index < target.count():
        page.app.logger.warning("Target list index out of range. Current index is %s.", index)
    elif isinstance(target, QComboBox):
        target.setCurrentIndex(index)
    else:
        target.setCurrentRow(index)


def update_list(self, request):
    target = _require_list(request.target_list, "Target list must be a QListWidget or QComboBox.")
    with QSignalBlocker(target) if request.block_signals else nullcontext():
        if request.clean:
            target.clear()
        _add_entries(self, request)
        if request.current_index is not None:
            _select(self, target, request.current_index)
    if request.complete_callback:
        request.complete_callback()


def update_version_list(self, request):
    """A `custom_handler` for version ids, and for the records of the vendor's and the loaders' services."""
    target = _require_list(request.target_list)
    for entry in request.items:
        record = entry if isinstance(entry, Mapping) else {"id": entry}
        if version := record.get("id") or record.get("version"):
            _add_version_row(self, target, version, record.get("stable") is True)
        else:
            self.app.logger.warning("Provided version %s missing ID.", entry)


def clean_list(target_list):
    _require_list(target_list, "Target list is not a QListWidget").clear()


def get_selected_item(self, request):
    if not isinstance(request, GetSelectedItem):
        raise TypeError("Item is not a GetSelectedItem")
    target = _require_list(request.target_list)
    read = _selected_entry if isinstance(target, QComboBox) else _selected_row
    request.answer(read(target) or None)


for _member in (UpdateListRequest, GetSelectedItem, DisplayListItem, PageSignal):
    setattr(CreateProfilePage, _member.__name__, _member)
CreateProfilePage.update_list = update_list
CreateProfilePage.update_version_list = update_version_list
CreateProfilePage.clean_list = staticmethod(clean_list)
CreateProfilePage.get_selected_item = get_selected_item
