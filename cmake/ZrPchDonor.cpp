// The one unit of the object libraries whose precompiled headers the libraries share.
