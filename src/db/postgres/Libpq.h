/*
 * Gives the PostgreSQL backend its calls into libpq without linking against it. A Libpq is built
 * from a loaded ClientLibrary and from then on is a plain table of function pointers, called like
 * ordinary functions. Two helpers sit on top: nextResult fetches an answer with less waiting
 * delay, and hasPipeline tells whether the optional entry points may be called. The table holds no
 * connection, so the PGconn is passed to each call that needs one.
 */
#pragma once

// libpq's entry points as the PostgreSQL backend resolves them from the library loaded at run
// time. Only the backend's own .cpp files include this header.
#include "db/AnswerSpin.h"
#include "db/ClientLibrary.h"

#include <libpq-fe.h>

namespace db::postgres {

// The entry points the backend uses, resolved once per session from the loaded library.
struct Libpq {
    // decltype only takes the type of each function from libpq-fe.h and makes no reference to it,
    // so nothing has to be resolved at link time. The header used for the build must still declare
    // the pipeline functions, even if the library found at run time lacks them. The pointers stay
    // valid only while the library is loaded, and this struct keeps no hold on lib, so its owner
    // has to. Names needed by every session go through function, those that may be missing through
    // optionalFunction.
    explicit Libpq(const ClientLibrary& lib)
        : connectdbParams(lib.function<decltype(&::PQconnectdbParams)>("PQconnectdbParams"))
        , status(lib.function<decltype(&::PQstatus)>("PQstatus"))
        , errorMessage(lib.function<decltype(&::PQerrorMessage)>("PQerrorMessage"))
        , finish(lib.function<decltype(&::PQfinish)>("PQfinish"))
        , sendQuery(lib.function<decltype(&::PQsendQuery)>("PQsendQuery"))
        , setSingleRowMode(lib.function<decltype(&::PQsetSingleRowMode)>("PQsetSingleRowMode"))
        , getResult(lib.function<decltype(&::PQgetResult)>("PQgetResult"))
        , isBusy(lib.function<decltype(&::PQisBusy)>("PQisBusy"))
        , socket(lib.function<decltype(&::PQsocket)>("PQsocket"))
        , resultStatus(lib.function<decltype(&::PQresultStatus)>("PQresultStatus"))
        , resultErrorMessage(lib.function<decltype(&::PQresultErrorMessage)>("PQresultErrorMessage"))
        , clear(lib.function<decltype(&::PQclear)>("PQclear"))
        , nfields(lib.function<decltype(&::PQnfields)>("PQnfields"))
        , ntuples(lib.function<decltype(&::PQntuples)>("PQntuples"))
        , fname(lib.function<decltype(&::PQfname)>("PQfname"))
        , ftype(lib.function<decltype(&::PQftype)>("PQftype"))
        , getvalue(lib.function<decltype(&::PQgetvalue)>("PQgetvalue"))
        , getlength(lib.function<decltype(&::PQgetlength)>("PQgetlength"))
        , getisnull(lib.function<decltype(&::PQgetisnull)>("PQgetisnull"))
        , cmdStatus(lib.function<decltype(&::PQcmdStatus)>("PQcmdStatus"))
        , transactionStatus(lib.function<decltype(&::PQtransactionStatus)>("PQtransactionStatus"))
        , parameterStatus(lib.function<decltype(&::PQparameterStatus)>("PQparameterStatus"))
        , serverVersion(lib.function<decltype(&::PQserverVersion)>("PQserverVersion"))
        , libVersion(lib.function<decltype(&::PQlibVersion)>("PQlibVersion"))
        , getCancel(lib.function<decltype(&::PQgetCancel)>("PQgetCancel"))
        , cancel(lib.function<decltype(&::PQcancel)>("PQcancel"))
        , freeCancel(lib.function<decltype(&::PQfreeCancel)>("PQfreeCancel"))
        , putCopyEnd(lib.function<decltype(&::PQputCopyEnd)>("PQputCopyEnd"))
        , getCopyData(lib.function<decltype(&::PQgetCopyData)>("PQgetCopyData"))
        , unescapeBytea(lib.function<decltype(&::PQunescapeBytea)>("PQunescapeBytea"))
        , freemem(lib.function<decltype(&::PQfreemem)>("PQfreemem"))
        , setNoticeProcessor(lib.function<decltype(&::PQsetNoticeProcessor)>("PQsetNoticeProcessor"))
        , sendQueryParams(lib.optionalFunction<decltype(&::PQsendQueryParams)>("PQsendQueryParams"))
        , enterPipelineMode(lib.optionalFunction<decltype(&::PQenterPipelineMode)>("PQenterPipelineMode"))
        , exitPipelineMode(lib.optionalFunction<decltype(&::PQexitPipelineMode)>("PQexitPipelineMode"))
        , pipelineSync(lib.optionalFunction<decltype(&::PQpipelineSync)>("PQpipelineSync"))
        , pipelineStatus(lib.optionalFunction<decltype(&::PQpipelineStatus)>("PQpipelineStatus"))
    {
    }

    /// PQgetResult, where a result still on its way is first awaited by a short spin on the
    /// socket (spinUntilReadable) before libpq sleeps on it.
    PGresult* nextResult(PGconn* conn) const
    {
        // isBusy tells whether getResult would have to wait. If a whole result is already
        // buffered, the spin is skipped. The spin is only a shortcut: getResult reads the socket
        // itself and blocks if the answer is still incomplete. A null return means that the
        // current statement has no more results.
        if (isBusy(conn))
            spinUntilReadable(socket(conn));
        return getResult(conn);
    }

    /// libpq 14 and later: statements can be sent ahead of the answers.
    bool hasPipeline() const
    {
        // All five are needed together. An older library may well have sendQueryParams but not the
        // pipeline calls, so that pointer alone proves nothing.
        return sendQueryParams && enterPipelineMode && exitPipelineMode && pipelineSync && pipelineStatus;
    }

    // Hands back a connection object even when connecting failed, so status has to be checked, and
    // finish is due in both cases.
    decltype(&::PQconnectdbParams) connectdbParams;
    decltype(&::PQstatus) status;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQfinish) finish;
    decltype(&::PQsendQuery) sendQuery;
    // Takes effect only between sending a query and fetching its first result.
    decltype(&::PQsetSingleRowMode) setSingleRowMode;
    decltype(&::PQgetResult) getResult;
    decltype(&::PQisBusy) isBusy;
    decltype(&::PQsocket) socket;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQresultErrorMessage) resultErrorMessage;
    // Due once for each result that nextResult or getResult returns; texts obtained through
    // getvalue die with it.
    decltype(&::PQclear) clear;
    decltype(&::PQnfields) nfields;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQfname) fname;
    decltype(&::PQftype) ftype;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQgetlength) getlength;
    // Needed to tell NULL from an empty text, as getvalue gives an empty string for both.
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQcmdStatus) cmdStatus;
    decltype(&::PQtransactionStatus) transactionStatus;
    decltype(&::PQparameterStatus) parameterStatus;
    decltype(&::PQserverVersion) serverVersion;
    decltype(&::PQlibVersion) libVersion;
    decltype(&::PQgetCancel) getCancel;
    decltype(&::PQcancel) cancel;
    decltype(&::PQfreeCancel) freeCancel;
    decltype(&::PQputCopyEnd) putCopyEnd;
    decltype(&::PQgetCopyData) getCopyData;
    decltype(&::PQunescapeBytea) unescapeBytea;
    // Releases the buffers that getCopyData and unescapeBytea allocate; the program's own free may
    // belong to another C runtime.
    decltype(&::PQfreemem) freemem;
    decltype(&::PQsetNoticeProcessor) setNoticeProcessor;
    // Optional: missing before libpq 14.
    decltype(&::PQsendQueryParams) sendQueryParams;
    // Null when the library lacks it, as with the three below, so hasPipeline has to be asked
    // before any of them is called.
    decltype(&::PQenterPipelineMode) enterPipelineMode;
    decltype(&::PQexitPipelineMode) exitPipelineMode;
    decltype(&::PQpipelineSync) pipelineSync;
    decltype(&::PQpipelineStatus) pipelineStatus;
};

} // namespace db::postgres
