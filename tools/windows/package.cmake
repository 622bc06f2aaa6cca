# The zip for Windows users (written next).
