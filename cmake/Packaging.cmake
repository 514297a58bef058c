# Installation rules and the CPack Debian package.
