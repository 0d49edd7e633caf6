// A client library that stands for a libpq older than 14: it hands each call the PostgreSQL
// backend makes on to the installed libpq, reports itself as version 13, and has none of the
// pipeline's entry points; the declarations of libpq-fe.h give the definitions C linkage.
#include <dlfcn.h>
#include <libpq-fe.h>
#include <cstdio>
#include <cstdlib>

// Loads the library on the first call and hands out the same handle from then on. The handle is
// not closed, so the function pointers that the forwarders below keep stay valid.
static void* installed(void)
{
    static void* library;
    // RTLD_LOCAL keeps the symbols of the installed library out of the global scope, since they
    // have the same names as the functions defined here; dlsym on the handle finds them all the
    // same.
    if (!library)
        library = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    // Going on with a null handle would be worse than stopping: in glibc it means RTLD_DEFAULT, so
    // dlsym could find the forwarder of the same name, which would then call itself.
    if (!library) {
        fprintf(stderr, "the installed libpq.so.5 cannot be loaded\n");
        abort();
    }
    return library;
}

// Defines one function that looks up its namesake in the installed library at the first call and
// keeps the pointer in its own static. The parameter list and the argument list come in
// parentheses, so that their commas stay inside one macro argument each. The return also serves
// the void functions, as C++ lets them return a void expression.
#define FORWARD(result, name, params, args)                                                                    \
    result name params                                                                                         \
    {                                                                                                          \
        static result(*call) params;                                                                           \
        if (!call)                                                                                             \
            *(void**)&call = dlsym(installed(), #name);                                                        \
        return call args;                                                                                      \
    }

// Each signature has to match libpq-fe.h exactly: with other parameter types it would be a new C++
// overload with a mangled name, and a lookup of the plain name would miss it.
FORWARD(PGconn*, PQconnectdbParams, (const char* const* keywords, const char* const* values, int expand),
    (keywords, values, expand))
FORWARD(ConnStatusType, PQstatus, (const PGconn* conn), (conn))
FORWARD(char*, PQerrorMessage, (const PGconn* conn), (conn))
FORWARD(void, PQfinish, (PGconn* conn), (conn))
FORWARD(int, PQsendQuery, (PGconn* conn, const char* query), (conn, query))
FORWARD(int, PQsendQueryParams,
    (PGconn* conn, const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues,
        const int* paramLengths, const int* paramFormats, int resultFormat),
    (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
FORWARD(int, PQsetSingleRowMode, (PGconn* conn), (conn))
FORWARD(PGresult*, PQgetResult, (PGconn* conn), (conn))
FORWARD(int, PQisBusy, (PGconn* conn), (conn))
FORWARD(int, PQsocket, (const PGconn* conn), (conn))
FORWARD(ExecStatusType, PQresultStatus, (const PGresult* res), (res))
FORWARD(char*, PQresultErrorMessage, (const PGresult* res), (res))
FORWARD(void, PQclear, (PGresult* res), (res))
FORWARD(int, PQnfields, (const PGresult* res), (res))
FORWARD(int, PQntuples, (const PGresult* res), (res))
FORWARD(char*, PQfname, (const PGresult* res, int field), (res, field))
FORWARD(Oid, PQftype, (const PGresult* res, int field), (res, field))
FORWARD(char*, PQgetvalue, (const PGresult* res, int row, int field), (res, row, field))
FORWARD(int, PQgetlength, (const PGresult* res, int row, int field), (res, row, field))
FORWARD(int, PQgetisnull, (const PGresult* res, int row, int field), (res, row, field))
FORWARD(char*, PQcmdStatus, (PGresult* res), (res))
FORWARD(PGTransactionStatusType, PQtransactionStatus, (const PGconn* conn), (conn))
FORWARD(const char*, PQparameterStatus, (const PGconn* conn, const char* name), (conn, name))
FORWARD(int, PQserverVersion, (const PGconn* conn), (conn))
FORWARD(PGcancel*, PQgetCancel, (PGconn* conn), (conn))
FORWARD(int, PQcancel, (PGcancel* cancel, char* buffer, int size), (cancel, buffer, size))
FORWARD(void, PQfreeCancel, (PGcancel* cancel), (cancel))
FORWARD(int, PQputCopyEnd, (PGconn* conn, const char* error), (conn, error))
FORWARD(int, PQgetCopyData, (PGconn* conn, char** buffer, int async), (conn, buffer, async))
FORWARD(unsigned char*, PQunescapeBytea, (const unsigned char* text, size_t* length), (text, length))
FORWARD(void, PQfreemem, (void* memory), (memory))
FORWARD(PQnoticeProcessor, PQsetNoticeProcessor, (PGconn* conn, PQnoticeProcessor processor, void* argument),
    (conn, processor, argument))

int PQlibVersion(void)
{
    // Answered here and not forwarded. From version 10 on libpq counts major * 10000 + minor, so
    // this is 13.16 and 130016 / 10000 gives the major version 13.
    return 130016;
}
