/* A library standing in for a carried one: it has a version stamp (added by the build) and
   the channel library's factory, so that the loader's registration accepts it. */
int Recbridge_Create(const char *requesterPath, void **object)
{
    (void)requesterPath;
    *object = 0;
    return 0;
}
