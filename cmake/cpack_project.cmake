# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE).
# Every time in a package (zip entries, the .deb's ar members, tar
# entries and gzip headers) is the release date's midnight UTC,
# CPACK_ITEMKEYS_EPOCH, through SOURCE_DATE_EPOCH, which CPack's archive
# writer and dpkg-deb honour; a SOURCE_DATE_EPOCH of the caller's is overridden, so
# that any rebuild gives the published bytes.  A zip keeps DOS times,
# which are local: the zone is UTC.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_ITEMKEYS_EPOCH})
set(ENV{TZ} UTC)
