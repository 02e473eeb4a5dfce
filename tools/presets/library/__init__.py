"""The factory presets, one module per category; importing them registers every preset in
library order."""

from library import bass  # noqa: F401
from library import creative  # noqa: F401
from library import drums  # noqa: F401
from library import general  # noqa: F401
from library import genre  # noqa: F401
from library import guitars  # noqa: F401
from library import instruments  # noqa: F401
from library import mix_and_master  # noqa: F401
from library import piano  # noqa: F401
from library import strings  # noqa: F401
from library import synths  # noqa: F401
from library import vocals  # noqa: F401
from library import woodwinds  # noqa: F401
