-- One company's database: points of sale, their cash receipts, and the
-- vouchers that post those receipts to the ordinary ('O') and NIIF ('N') books.
-- Run by scripts/mkcompany right after CREATE DATABASE.
SET SQL DIALECT 3;

CREATE DOMAIN D_LIBRO AS CHAR(1) CHECK (VALUE IN ('O', 'N'));
CREATE DOMAIN D_VALOR AS NUMERIC(18, 2);
CREATE DOMAIN D_CUENTA AS VARCHAR(20);

CREATE TABLE PUNTO_VENTA (
    PTVT_ID    INTEGER NOT NULL,
    BODE_COD   VARCHAR(2) NOT NULL,
    PTVT_NOM   VARCHAR(60) NOT NULL,
    PTVT_RESP  VARCHAR(60),
    CAJA_ID    INTEGER,
    PTVT_COLOR VARCHAR(8),
    PREF_PRE   VARCHAR(4),
    TERC_NIT   VARCHAR(20),
    SUCU_ID    INTEGER,
    CONSTRAINT PK_PUNTO_VENTA PRIMARY KEY (PTVT_ID)
);

-- The accounts a point of sale's receipts post to, one row per book:
-- the cash account is debited, the customers' account (the invoice's
-- receivable) is credited.
CREATE TABLE PUNTO_VENTA_CUENTA (
    PTVT_ID      INTEGER NOT NULL,
    LIBRO        D_LIBRO NOT NULL,
    CTA_CAJA     D_CUENTA NOT NULL,
    CTA_CLIENTES D_CUENTA NOT NULL,
    CONSTRAINT PK_PUNTO_VENTA_CUENTA PRIMARY KEY (PTVT_ID, LIBRO),
    CONSTRAINT FK_PUNTO_VENTA_CUENTA FOREIGN KEY (PTVT_ID) REFERENCES PUNTO_VENTA
);

CREATE SEQUENCE GEN_RECIBO_CAJA;

-- Cash receipts of point-of-sale sales; FACT_ID is the invoice paid.
CREATE TABLE RECIBO_CAJA (
    RECI_ID    INTEGER NOT NULL,
    RECI_PREF  VARCHAR(4) NOT NULL,
    RECI_NUM   VARCHAR(6) NOT NULL,
    RECI_FEC   DATE NOT NULL,
    PTVT_ID    INTEGER NOT NULL,
    FACT_ID    INTEGER NOT NULL,
    RECI_VALOR D_VALOR NOT NULL,
    CONSTRAINT PK_RECIBO_CAJA PRIMARY KEY (RECI_ID),
    CONSTRAINT UQ_RECIBO_CAJA_NUM UNIQUE (RECI_PREF, RECI_NUM),
    CONSTRAINT FK_RECIBO_CAJA_PTVT FOREIGN KEY (PTVT_ID) REFERENCES PUNTO_VENTA,
    CONSTRAINT CK_RECIBO_CAJA_VALOR CHECK (RECI_VALOR > 0)
);
CREATE INDEX IX_RECIBO_CAJA_FEC ON RECIBO_CAJA (RECI_FEC);

CREATE SEQUENCE GEN_COMPROBANTE;

-- A voucher of one book. RECI_ID marks the receipt it posts: the unique key
-- lets the engine refuse a second posting of a receipt to the same book,
-- whatever the procedures do.
CREATE TABLE COMPROBANTE (
    COMP_ID      INTEGER NOT NULL,
    LIBRO        D_LIBRO NOT NULL,
    COMP_FEC     DATE NOT NULL,
    RECI_ID      INTEGER,
    COMP_DETALLE VARCHAR(60),
    CONSTRAINT PK_COMPROBANTE PRIMARY KEY (COMP_ID),
    CONSTRAINT UQ_COMPROBANTE_RECIBO UNIQUE (LIBRO, RECI_ID),
    CONSTRAINT FK_COMPROBANTE_RECIBO FOREIGN KEY (RECI_ID) REFERENCES RECIBO_CAJA
);

CREATE TABLE COMPROBANTE_DET (
    COMP_ID INTEGER NOT NULL,
    LINEA   SMALLINT NOT NULL,
    CUENTA  D_CUENTA NOT NULL,
    DEBITO  D_VALOR DEFAULT 0 NOT NULL,
    CREDITO D_VALOR DEFAULT 0 NOT NULL,
    CONSTRAINT PK_COMPROBANTE_DET PRIMARY KEY (COMP_ID, LINEA),
    CONSTRAINT FK_COMPROBANTE_DET FOREIGN KEY (COMP_ID) REFERENCES COMPROBANTE ON DELETE CASCADE,
    CONSTRAINT CK_COMPROBANTE_DET_VALOR CHECK (DEBITO >= 0 AND CREDITO >= 0 AND (DEBITO = 0 OR CREDITO = 0))
);

-- One row per book; a posting run locks its book's row until its
-- transaction ends, so runs on the same book follow one another.
CREATE TABLE CONTA_TURNO (
    LIBRO D_LIBRO NOT NULL,
    CONSTRAINT PK_CONTA_TURNO PRIMARY KEY (LIBRO)
);
CREATE EXCEPTION E_LIBRO_SIN_TURNO 'El libro no tiene fila en CONTA_TURNO';
-- Plain Spanish for the clerk, who sees it in the program's error box: the
-- point of sale by number and name, and the books ('ordinarios' or 'NIIF').
CREATE EXCEPTION E_PUNTO_SIN_CUENTAS
    'El punto de venta @1 (@2) no tiene cuentas en los libros @3; no se contabilizaron recibos.';
INSERT INTO CONTA_TURNO (LIBRO) VALUES ('O');
INSERT INTO CONTA_TURNO (LIBRO) VALUES ('N');
COMMIT;

SET TERM ^ ;

-- Posts to book LIBRO every receipt dated FECHA_INI..FECHA_FIN that has no
-- voucher in that book yet, optionally only those of prefix PREFIJO, and
-- returns one row per receipt. When a point of sale among those receipts has
-- no accounts in the book, the run raises E_PUNTO_SIN_CUENTAS before writing
-- anything: the program closes its window as soon as a run returns rows, so
-- a receipt left behind with a reason in ESTADO would go unseen. The clerk
-- sees the error instead, and once the accounts exist the next run posts all.
CREATE PROCEDURE CONTABILIZAR_RECIBOS (
    LIBRO     D_LIBRO,
    FECHA_INI DATE,
    FECHA_FIN DATE,
    PREFIJO   VARCHAR(4))
RETURNS (
    ID     INTEGER,
    PREF   VARCHAR(4),
    NUMERO VARCHAR(6),
    ESTADO VARCHAR(20),
    IDI    INTEGER,
    IDC    INTEGER)
AS
DECLARE VARIABLE turno CHAR(1);
DECLARE VARIABLE fecha DATE;
DECLARE VARIABLE ptvt INTEGER;
DECLARE VARIABLE valor D_VALOR;
DECLARE VARIABLE cta_caja D_CUENTA;
DECLARE VARIABLE cta_clientes D_CUENTA;
DECLARE VARIABLE ptvt_nom VARCHAR(60);
DECLARE VARIABLE libros VARCHAR(10);
BEGIN
    -- Wait for any other run on this book to end; a read-committed caller
    -- then sees that run's vouchers below.
    SELECT LIBRO FROM CONTA_TURNO WHERE LIBRO = :LIBRO WITH LOCK INTO :turno;
    IF (turno IS NULL) THEN
        EXCEPTION E_LIBRO_SIN_TURNO;
    IF (LIBRO = 'N') THEN
        libros = 'NIIF';
    ELSE
        libros = 'ordinarios';

    -- All or nothing: the first point of sale (by number) that the run would
    -- need accounts for and has none stops it here.
    FOR SELECT FIRST 1 p.PTVT_ID, p.PTVT_NOM
        FROM PUNTO_VENTA p
        WHERE NOT EXISTS (SELECT 1 FROM PUNTO_VENTA_CUENTA a
                          WHERE a.PTVT_ID = p.PTVT_ID AND a.LIBRO = :LIBRO)
          AND EXISTS (SELECT 1 FROM RECIBO_CAJA r
                      WHERE r.PTVT_ID = p.PTVT_ID
                        AND r.RECI_FEC BETWEEN :FECHA_INI AND :FECHA_FIN
                        AND (COALESCE(:PREFIJO, '') = '' OR r.RECI_PREF = :PREFIJO)
                        AND NOT EXISTS (SELECT 1 FROM COMPROBANTE c
                                        WHERE c.LIBRO = :LIBRO AND c.RECI_ID = r.RECI_ID))
        ORDER BY p.PTVT_ID
        INTO :ptvt, :ptvt_nom
    DO
        EXCEPTION E_PUNTO_SIN_CUENTAS USING (ptvt, ptvt_nom, libros);

    FOR SELECT r.RECI_ID, r.RECI_PREF, r.RECI_NUM, r.RECI_FEC, r.PTVT_ID, r.FACT_ID, r.RECI_VALOR
        FROM RECIBO_CAJA r
        WHERE r.RECI_FEC BETWEEN :FECHA_INI AND :FECHA_FIN
          AND (COALESCE(:PREFIJO, '') = '' OR r.RECI_PREF = :PREFIJO)
          AND NOT EXISTS (SELECT 1 FROM COMPROBANTE c
                          WHERE c.LIBRO = :LIBRO AND c.RECI_ID = r.RECI_ID)
        ORDER BY r.RECI_FEC, r.RECI_PREF, r.RECI_NUM
        INTO :ID, :PREF, :NUMERO, :fecha, :ptvt, :IDI, :valor
    DO
    BEGIN
        cta_caja = NULL;
        cta_clientes = NULL;
        SELECT CTA_CAJA, CTA_CLIENTES FROM PUNTO_VENTA_CUENTA
        WHERE PTVT_ID = :ptvt AND LIBRO = :LIBRO
        INTO :cta_caja, :cta_clientes;

        -- Accounts deleted by another transaction since the check above.
        IF (cta_caja IS NULL) THEN
        BEGIN
            SELECT PTVT_NOM FROM PUNTO_VENTA WHERE PTVT_ID = :ptvt INTO :ptvt_nom;
            EXCEPTION E_PUNTO_SIN_CUENTAS USING (ptvt, ptvt_nom, libros);
        END

        IDC = NEXT VALUE FOR GEN_COMPROBANTE;
        INSERT INTO COMPROBANTE (COMP_ID, LIBRO, COMP_FEC, RECI_ID, COMP_DETALLE)
        VALUES (:IDC, :LIBRO, :fecha, :ID, 'Recibo ' || :PREF || '-' || :NUMERO);
        INSERT INTO COMPROBANTE_DET (COMP_ID, LINEA, CUENTA, DEBITO, CREDITO)
        VALUES (:IDC, 1, :cta_caja, :valor, 0);
        INSERT INTO COMPROBANTE_DET (COMP_ID, LINEA, CUENTA, DEBITO, CREDITO)
        VALUES (:IDC, 2, :cta_clientes, 0, :valor);
        ESTADO = 'CONTABILIZADO';
        SUSPEND;
    END
END^

-- The ordinary books.
CREATE PROCEDURE RECIBOS_SIN_CONTABILIDAD (
    FECHA_INI DATE,
    FECHA_FIN DATE,
    PREFIJO   VARCHAR(4))
RETURNS (
    ID     INTEGER,
    PREF   VARCHAR(4),
    NUMERO VARCHAR(6),
    ESTADO VARCHAR(20),
    IDI    INTEGER,
    IDC    INTEGER)
AS
BEGIN
    FOR SELECT ID, PREF, NUMERO, ESTADO, IDI, IDC
        FROM CONTABILIZAR_RECIBOS('O', :FECHA_INI, :FECHA_FIN, :PREFIJO)
        INTO :ID, :PREF, :NUMERO, :ESTADO, :IDI, :IDC
    DO
        SUSPEND;
END^

-- The NIIF books.
CREATE PROCEDURE RECIBOS_SIN_CONTABILIDAD_NIIF (
    FECHA_INI DATE,
    FECHA_FIN DATE,
    PREFIJO   VARCHAR(4))
RETURNS (
    ID     INTEGER,
    PREF   VARCHAR(4),
    NUMERO VARCHAR(6),
    ESTADO VARCHAR(20),
    IDI    INTEGER,
    IDC    INTEGER)
AS
BEGIN
    FOR SELECT ID, PREF, NUMERO, ESTADO, IDI, IDC
        FROM CONTABILIZAR_RECIBOS('N', :FECHA_INI, :FECHA_FIN, :PREFIJO)
        INTO :ID, :PREF, :NUMERO, :ESTADO, :IDI, :IDC
    DO
        SUSPEND;
END^

SET TERM ; ^

-- A clerk reads the points of sale and runs the two postings; everything
-- else is reached through the procedures' own rights.
CREATE ROLE RoleName;
GRANT SELECT ON PUNTO_VENTA TO ROLE RoleName;
GRANT EXECUTE ON PROCEDURE RECIBOS_SIN_CONTABILIDAD TO ROLE RoleName;
GRANT EXECUTE ON PROCEDURE RECIBOS_SIN_CONTABILIDAD_NIIF TO ROLE RoleName;

GRANT EXECUTE ON PROCEDURE CONTABILIZAR_RECIBOS
    TO PROCEDURE RECIBOS_SIN_CONTABILIDAD, PROCEDURE RECIBOS_SIN_CONTABILIDAD_NIIF;
GRANT SELECT, UPDATE ON CONTA_TURNO TO PROCEDURE CONTABILIZAR_RECIBOS;
GRANT SELECT ON RECIBO_CAJA TO PROCEDURE CONTABILIZAR_RECIBOS;
GRANT SELECT ON PUNTO_VENTA_CUENTA TO PROCEDURE CONTABILIZAR_RECIBOS;
GRANT SELECT ON PUNTO_VENTA TO PROCEDURE CONTABILIZAR_RECIBOS;
GRANT SELECT, INSERT ON COMPROBANTE TO PROCEDURE CONTABILIZAR_RECIBOS;
GRANT INSERT ON COMPROBANTE_DET TO PROCEDURE CONTABILIZAR_RECIBOS;
GRANT USAGE ON SEQUENCE GEN_COMPROBANTE TO PROCEDURE CONTABILIZAR_RECIBOS;
GRANT USAGE ON EXCEPTION E_LIBRO_SIN_TURNO TO PROCEDURE CONTABILIZAR_RECIBOS;
GRANT USAGE ON EXCEPTION E_PUNTO_SIN_CUENTAS TO PROCEDURE CONTABILIZAR_RECIBOS;
COMMIT;
